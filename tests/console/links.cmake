target_link_libraries(kivo_${area}_tests PRIVATE kivo_hosts)
