# The frames are saved as PNG with libpng directly.
find_package(PNG REQUIRED)
target_link_libraries(d3d_bench PRIVATE PNG::PNG)
