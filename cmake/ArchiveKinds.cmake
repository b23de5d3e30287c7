# The container kinds as the build knows them, read from the one table of
# kinds (formats/ArchiveKinds.h): QUORLEND_ARCHIVE_KINDS holds the lower-case
# name of each row's description (KindRow<SmssmKind>() gives "smssm"), in
# probe order. The fuzz targets and their replays are made per kind from it;
# the test hardening_kind_counterparts checks it against the table itself and
# names any kind without its fuzz target, seeds, dictionary, sample archive,
# representative archive or probe-test row.
file(STRINGS ${CMAKE_SOURCE_DIR}/formats/ArchiveKinds.h quorlend_kind_rows
  REGEX "KindRow<[A-Za-z0-9_]+Kind>\\(\\)")
set(QUORLEND_ARCHIVE_KINDS)
foreach(row ${quorlend_kind_rows})
  string(REGEX MATCH "KindRow<([A-Za-z0-9_]+)Kind>" matched "${row}")
  string(TOLOWER "${CMAKE_MATCH_1}" kind)
  list(APPEND QUORLEND_ARCHIVE_KINDS ${kind})
endforeach()
if(NOT QUORLEND_ARCHIVE_KINDS)
  message(FATAL_ERROR "No KindRow<...Kind>() rows found in formats/ArchiveKinds.h")
endif()
