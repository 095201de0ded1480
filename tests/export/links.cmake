target_link_libraries(kivo_${area}_tests PRIVATE kivo_recorder PNG::PNG GIF::GIF)
if(TARGET kivo-export)
  add_dependencies(kivo_${area}_tests kivo-export)
endif()
