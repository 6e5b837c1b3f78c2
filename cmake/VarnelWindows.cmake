# The Windows build's targets: only what runs on Direct3D 12, so the CI job
# stays short. The DLSS installer's Windows ties are compiled on their own
# (the rest of the installer needs the libraries of the Linux build).
add_compile_definitions(NOMINMAX UNICODE _UNICODE)
add_subdirectory(src/rhi)
add_subdirectory(src/host/windows)
add_subdirectory(tools/varnel-d3d12-probe)
varnel_check_layers(${PROJECT_BINARY_DIR}/varnel_layers.cmake)
