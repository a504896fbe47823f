# Developer tools: console programs on the shared code.
#   TovalixPictures renders the editor's pieces to PNG files (scripts/pictures.sh).
add_executable(TovalixPictures "${PROJECT_SOURCE_DIR}/tools/RenderPictures.cpp")
tovalix_link_shared_code(TovalixPictures)
tovalix_apply_own_code_flags("${PROJECT_SOURCE_DIR}/tools/RenderPictures.cpp")
# The standalone picture opens windows with the test programs' window support.
target_include_directories(TovalixPictures PRIVATE "${PROJECT_SOURCE_DIR}/tests")
