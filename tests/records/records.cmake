# The committed sessions of tests/records, each proved by zader-sim --verify: a change of
# the game's behaviour shows as a claim the replay no longer gives. Included by the
# native build and by the browser's (with node running the wasm zader-sim).
file(GLOB zader_records CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/records/*.rec)
foreach(record ${zader_records})
  get_filename_component(name ${record} NAME_WE)
  string(REPLACE "_" ";" words ${name})
  set(title "")
  foreach(word ${words})
    string(SUBSTRING ${word} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${word} 1 -1 rest)
    string(APPEND title ${first}${rest})
  endforeach()
  add_test(NAME ${ZADER_RECORDS_PREFIX}BestRecords.${title}ReplaysToEveryGameItClaims
           COMMAND ${PROJECT_SOURCE_DIR}/tests/records/verify_record.sh $<TARGET_FILE:zader-sim>
                   ${PROJECT_SOURCE_DIR}/data ${record} ${ZADER_RECORDS_NODE})
  set_tests_properties(${ZADER_RECORDS_PREFIX}BestRecords.${title}ReplaysToEveryGameItClaims
                       PROPERTIES LABELS records)
endforeach()
