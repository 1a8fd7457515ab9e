include(CMakePackageConfigHelpers)

# liblumetra finds libdravik beside itself, wherever the two are installed.
set_target_properties(lumetra PROPERTIES INSTALL_RPATH $ORIGIN)
install(TARGETS lumetra dravik EXPORT LumetraTargets INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ platform/include/ TYPE INCLUDE FILES_MATCHING PATTERN *.h)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Lumetra)
write_basic_package_version_file(LumetraConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(EXPORT LumetraTargets NAMESPACE Lumetra:: DESTINATION ${package_folder})
install(FILES cmake/LumetraConfig.cmake ${PROJECT_BINARY_DIR}/LumetraConfigVersion.cmake DESTINATION ${package_folder})

# The pkg-config file names its folders relative to itself, so that `cmake --install --prefix` can choose the prefix.
file(RELATIVE_PATH pc_to_includes ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/lumetra.pc.in lumetra.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lumetra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
