# The editor's pictures: format, geometry and that the committed files are what the
# generator makes. Runs once, in the native tree.
if(BRAKKEL_PRIMARY_TREE)
  add_test(NAME resources.pictures
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/resources/test_pictures.py)
endif()
