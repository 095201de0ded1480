target_link_libraries(kivo_${area}_tests PRIVATE kivo_hosts)

# The driver of the window and audio hosts that the end-to-end scripts run.
add_executable(kivo_window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
target_link_libraries(kivo_window_probe PRIVATE kivo_hosts)
