# A compilation ends with the post-processor run, so the end-to-end tests that use the staged
# installation need it staged first.
if(TARGET twpostprocessor)
  add_dependencies(compiler_tests twpostprocessor)
endif()
