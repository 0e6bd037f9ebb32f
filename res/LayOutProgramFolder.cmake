# Lays out a runnable program folder as a first start lays out a user's
# data folder: Data/ with a first settings database of one zero-filled
# record, an empty accounts database (its owner's only) and an empty rules
# database, and Logs/. Each file is made only when there is none, so a
# user's data is never overwritten.
file(MAKE_DIRECTORY "${PROGRAM_DIR}/Data" "${PROGRAM_DIR}/Logs")
if(NOT EXISTS "${PROGRAM_DIR}/Data/00000000.dbo")
  file(COPY_FILE "${SETTINGS_SEED}" "${PROGRAM_DIR}/Data/00000000.dbo")
endif()
if(NOT EXISTS "${PROGRAM_DIR}/Data/00000000.dbs")
  file(TOUCH "${PROGRAM_DIR}/Data/00000000.dbs")
  file(CHMOD "${PROGRAM_DIR}/Data/00000000.dbs" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
if(NOT EXISTS "${PROGRAM_DIR}/Data/00000000.dbr")
  file(TOUCH "${PROGRAM_DIR}/Data/00000000.dbr")
endif()
