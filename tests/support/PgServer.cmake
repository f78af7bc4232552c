# The private PostgreSQL server that the tests and the benchmarks start
# (PgServer.h), as a library of its own: the benchmarks build it when the
# tests are not built. Its header is reached as "support/PgServer.h".
if(NOT TARGET qurvo_pg_server)
  add_library(qurvo_pg_server STATIC ${CMAKE_CURRENT_LIST_DIR}/PgServer.cpp)
  qurvo_headers(qurvo_pg_server support FOLDER ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(qurvo_pg_server PUBLIC PkgConfig::LIBPQ)
  # The servers copy one initdb'd cluster, made on first use.
  target_compile_definitions(qurvo_pg_server PRIVATE QURVO_TEST_PG_CACHE="${CMAKE_BINARY_DIR}/tests/pg-cluster")
endif()
