# Puts the package folder PACKAGE_DIR together from FILES: copies them into a new folder
# beside it, then gives that folder the package's name, so that the package folder is never
# there half-made (a folder without its __init__.py would import as an empty namespace).
# usage: cmake -DPACKAGE_DIR=dir -DFILES=a;b;c -P assemble_package.cmake
get_filename_component(parent ${PACKAGE_DIR} DIRECTORY)
get_filename_component(name ${PACKAGE_DIR} NAME)
set(staging ${parent}/.${name}.new)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})
file(COPY ${FILES} DESTINATION ${staging})
file(REMOVE_RECURSE ${PACKAGE_DIR})
file(RENAME ${staging} ${PACKAGE_DIR})
