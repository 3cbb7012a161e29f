# What `cmake --install` puts below the prefix (GNUInstallDirs), in two
# components: "cli" (vexelto-cli, which needs Qt Core only) and "gui" (the
# window program and what desktops, software centres and menus read). Files
# are named by the application id, so that window, entry, icon and metainfo
# match.

# A manual page from the program's own --help and --version, plus the
# sections in data/<program>.h2m.in. Both options print before a display is
# needed; a sanitizer build must not add its leak report to the page.
function(vexelto_man_page program component)
  find_program(HELP2MAN_EXECUTABLE help2man REQUIRED)
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(VEXELTO_INSTALL_FULL_LOCALEDIR ${CMAKE_INSTALL_FULL_DATADIR}/vexelto/locale)
  set(include ${PROJECT_BINARY_DIR}/man/${program}.h2m)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/data/${program}.h2m.in ${include} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                             ${HELP2MAN_EXECUTABLE} --no-info --section=1 --include=${include}
                             --output=${page} $<TARGET_FILE:${program}>
                     COMMAND ${GZIP_EXECUTABLE} -9nf ${page}
                     DEPENDS ${program} ${include}
                     COMMENT "Writing the manual page ${program}(1)"
                     VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

block()
  set(id ${VEXELTO_APPLICATION_ID})
  set(data ${PROJECT_SOURCE_DIR}/data)

  # vexelto-cli
  install(TARGETS vexelto-cli RUNTIME COMPONENT cli)
  vexelto_man_page(vexelto-cli cli)
  install(FILES ${data}/vexelto-cli.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vexelto-cli COMPONENT cli)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexelto-cli
          RENAME copyright COMPONENT cli)

  # vexelto
  install(TARGETS vexelto RUNTIME COMPONENT gui)
  vexelto_man_page(vexelto gui)
  configure_file(${data}/vexelto.desktop.in ${PROJECT_BINARY_DIR}/data/${id}.desktop @ONLY)
  configure_file(${data}/vexelto.metainfo.xml.in ${PROJECT_BINARY_DIR}/data/${id}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/${id}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${PROJECT_BINARY_DIR}/data/${id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  # The PNG is rendered from the SVG and checked in, so that a build needs no
  # SVG renderer: rsvg-convert -w 256 -h 256 data/icons/vexelto.svg -o data/icons/vexelto-256.png
  install(FILES ${data}/icons/vexelto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${id}.svg COMPONENT gui)
  install(FILES ${data}/icons/vexelto-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
          RENAME ${id}.png COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexelto
          RENAME copyright COMPONENT gui)
endblock()
