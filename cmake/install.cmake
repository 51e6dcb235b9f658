# `cmake --install` lays the program out as the build tree does, in a folder of its own, so the
# launcher finds libapp and the plug-ins beside it ($ORIGIN/../lib) without the build tree:
#   <prefix>/lib/valdora_iptv_player/{bin,lib}/   the program, the engine, libapp, the plug-ins
#   <prefix>/bin/valdora_iptv_player              a link to the program, for the command line
# and the desktop's menu entry, icon and AppStream metainfo under <prefix>/share.
include(GNUInstallDirs)

set(VALDORA_APP_ID "org.valdora.valdora_iptv_player")
set(VALDORA_INSTALL_HOME "${CMAKE_INSTALL_LIBDIR}/valdora_iptv_player")

set(VALDORA_INSTALLED_LIBRARIES engine app video_engine_plugin video_output_plugin
    screen_info_plugin system_volume_plugin window_manager_plugin)
# The libraries find each other in their own folder, whatever loads them first.
set_target_properties(${VALDORA_INSTALLED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS valdora_iptv_player RUNTIME DESTINATION "${VALDORA_INSTALL_HOME}/bin")
install(TARGETS ${VALDORA_INSTALLED_LIBRARIES} LIBRARY DESTINATION "${VALDORA_INSTALL_HOME}/lib")

# The link is relative, so the installed tree may be moved or staged with DESTDIR.
file(RELATIVE_PATH VALDORA_PROGRAM_LINK "/${CMAKE_INSTALL_BINDIR}"
     "/${VALDORA_INSTALL_HOME}/bin/valdora_iptv_player")
install(CODE "
  set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin_dir}\")
  file(CREATE_LINK \"${VALDORA_PROGRAM_LINK}\" \"\${bin_dir}/valdora_iptv_player\" SYMBOLIC)
  message(STATUS \"Installing: \${bin_dir}/valdora_iptv_player -> ${VALDORA_PROGRAM_LINK}\")
")

set(VALDORA_DESKTOP_DIR "${PROJECT_SOURCE_DIR}/assets/desktop")
install(FILES "${VALDORA_DESKTOP_DIR}/${VALDORA_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${VALDORA_DESKTOP_DIR}/${VALDORA_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${PROJECT_SOURCE_DIR}/assets/logo.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${VALDORA_APP_ID}.svg")
