# Run at install time: puts every icon the build wrote into the desktop's
# icon theme, so icons of new sizes are installed without a rule of their
# own. PELK_ICONS_DIR/NAME-SIZE.png becomes
# share/icons/hicolor/SIZExSIZE/apps/NAME.png, PELK_ICONS_DIR/NAME.svg
# share/icons/hicolor/scalable/apps/NAME.svg.
set(theme ${CMAKE_INSTALL_PREFIX}/share/icons/hicolor)
file(GLOB pngs ${PELK_ICONS_DIR}/${PELK_ICON_NAME}-*.png)
if(NOT pngs)
  message(FATAL_ERROR "No icons in ${PELK_ICONS_DIR}: build the project before installing it")
endif()
foreach(png ${pngs})
  if(png MATCHES "-([0-9]+)\\.png$")
    set(size ${CMAKE_MATCH_1})
    file(INSTALL ${png} DESTINATION ${theme}/${size}x${size}/apps RENAME ${PELK_ICON_NAME}.png)
  endif()
endforeach()
if(EXISTS ${PELK_ICONS_DIR}/${PELK_ICON_NAME}.svg)
  file(INSTALL ${PELK_ICONS_DIR}/${PELK_ICON_NAME}.svg DESTINATION ${theme}/scalable/apps)
endif()
