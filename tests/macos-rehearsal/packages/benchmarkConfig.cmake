if(NOT TARGET benchmark::benchmark)
    add_library(benchmark::benchmark INTERFACE IMPORTED)
endif()
