# Lays out a runnable program folder: Data/ with a first settings database
# of one zero-filled record (only when there is none, so a user's settings
# are never overwritten) and Logs/.
file(MAKE_DIRECTORY "${PROGRAM_DIR}/Data" "${PROGRAM_DIR}/Logs")
if(NOT EXISTS "${PROGRAM_DIR}/Data/00000000.dbo")
  file(COPY_FILE "${SETTINGS_SEED}" "${PROGRAM_DIR}/Data/00000000.dbo")
endif()
