# Per-layer include folders. Each folder of headers that a target may include
# gets a folder of its own under PR_HEADERS holding nothing but a link to it:
# ${PR_HEADERS}/engine holds engine -> <source>/engine. A target whose include
# path is ${PR_HEADERS}/engine reads "engine/pr.hpp" as ever, and nothing of
# bin/ or tests/ at all; so what a target may include is what it links, and a
# test that links only the engine cannot include the program's headers.
set(PR_HEADERS ${PROJECT_BINARY_DIR}/include)
foreach(folder arith collections engine bin testkit)
  file(MAKE_DIRECTORY ${PR_HEADERS}/${folder})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${PR_HEADERS}/${folder}/${folder} SYMBOLIC)
endforeach()
