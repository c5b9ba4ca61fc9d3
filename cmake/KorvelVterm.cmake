# libvterm, the terminal emulator library the terminal tests and the screen
# model's fuzz target check the screen's bytes with. Found by its header and
# library alone (a fresh machine may have no pkg-config); when it is found,
# the imported target korvel_vterm is there and KORVEL_VTERM_FOUND is true.
if(NOT TARGET korvel_vterm)
  find_path(KORVEL_VTERM_INCLUDE_DIR vterm.h)
  find_library(KORVEL_VTERM_LIBRARY vterm)
  if(KORVEL_VTERM_INCLUDE_DIR AND KORVEL_VTERM_LIBRARY)
    add_library(korvel_vterm UNKNOWN IMPORTED)
    set_target_properties(korvel_vterm PROPERTIES
      IMPORTED_LOCATION ${KORVEL_VTERM_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${KORVEL_VTERM_INCLUDE_DIR})
  endif()
endif()
if(TARGET korvel_vterm)
  set(KORVEL_VTERM_FOUND TRUE)
else()
  set(KORVEL_VTERM_FOUND FALSE)
endif()
