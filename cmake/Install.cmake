include(CMakePackageConfigHelpers)

# liblumetra finds libdravik beside itself, wherever the two are installed.
set_target_properties(lumetra PROPERTIES INSTALL_RPATH $ORIGIN)
install(TARGETS lumetra dravik EXPORT LumetraTargets INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ platform/include/ TYPE INCLUDE FILES_MATCHING PATTERN *.h)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Lumetra)
write_basic_package_version_file(LumetraConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(EXPORT LumetraTargets NAMESPACE Lumetra:: DESTINATION ${package_folder})
install(FILES cmake/LumetraConfig.cmake ${PROJECT_BINARY_DIR}/LumetraConfigVersion.cmake DESTINATION ${package_folder})

# The pkg-config file is written when it is installed, since `cmake --install --prefix` may choose another prefix, so
# that it names its folders by plain paths. One file for each prefix, as installs into several may run at once.
install(CODE "
    set(PROJECT_DESCRIPTION \"${PROJECT_DESCRIPTION}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(pc_libdir \"${CMAKE_INSTALL_LIBDIR}\")
    set(pc_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
    cmake_path(ABSOLUTE_PATH pc_libdir BASE_DIRECTORY \"\${pc_prefix}\" NORMALIZE)
    cmake_path(ABSOLUTE_PATH pc_includedir BASE_DIRECTORY \"\${pc_prefix}\" NORMALIZE)
    string(MD5 pc_folder \"\${pc_libdir}\")
    set(pc_file \"${PROJECT_BINARY_DIR}/pkgconfig/\${pc_folder}/lumetra.pc\")
    configure_file(\"${PROJECT_SOURCE_DIR}/cmake/lumetra.pc.in\" \"\${pc_file}\" @ONLY)
    file(INSTALL \"\${pc_file}\" DESTINATION \"\${pc_libdir}/pkgconfig\")
")
