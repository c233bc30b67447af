# The fixtures are written with the PNG and JPEG writers the image tests use, over libpng and libjpeg.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(image_bench PRIVATE PNG::PNG JPEG::JPEG)
target_compile_options(image_bench PRIVATE -Wno-missing-field-initializers)
