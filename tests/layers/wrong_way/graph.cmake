# Two libraries, high linking low; low's header includes high's.
set(folder_varnel_low "src/low")
set(reach_varnel_low "")
set(folder_varnel_high "src/high")
set(reach_varnel_high "varnel_low")
set(libraries "varnel_low;varnel_high")
