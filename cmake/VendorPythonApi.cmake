# The driver vendor's Python package (its client/ and stubs/), which some
# tests and a benchmark run against the simulated chassis. It is never part
# of this project: a copy of it sits in a folder `vendor-python-api` in one
# of the folders beside the source tree, or wherever this setting names.
# Empty when there is none; the tests then say they are skipped.
if(NOT DEFINED AOQUAD_VENDOR_PYTHON_API)
  file(GLOB vendor_python_api_found LIST_DIRECTORIES true
       "${PROJECT_SOURCE_DIR}/../*/vendor-python-api/client")
  set(vendor_python_api_default "")
  if(vendor_python_api_found)
    list(GET vendor_python_api_found 0 vendor_python_api_client)
    get_filename_component(vendor_python_api_default "${vendor_python_api_client}" DIRECTORY)
  endif()
  set(AOQUAD_VENDOR_PYTHON_API "${vendor_python_api_default}" CACHE PATH
      "The driver vendor's Python package (client/ and stubs/), for its tests and bench_python_stream")
endif()
