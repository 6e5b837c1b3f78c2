# A pass's library that reaches the CPU device through links (as one that
# links the device factory does); its file includes the device's kernels
# header all the same. The shaders' file may.
set(folder_varnel_rhi_cpu "src/rhi/cpu")
set(reach_varnel_rhi_cpu "")
set(folder_varnel_pass "src/render/pass")
set(reach_varnel_pass "varnel_rhi_cpu")
set(folder_varnel_shaders "src/shaders")
set(reach_varnel_shaders "varnel_pass;varnel_rhi_cpu")
set(libraries "varnel_rhi_cpu;varnel_pass;varnel_shaders")
