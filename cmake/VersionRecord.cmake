# Version records: each executable we build carries the texts of a version
# record, which the platform layer reads back from the file
# (platform/VersionResource.h): on Windows a VERSIONINFO resource, compiled
# by the resource compiler (the RC language), on Linux its own ELF section,
# ".vexelto_version".
#
# vexelto_embed_version(<target>
#     INTERNAL_NAME <text> DESCRIPTION <text>
#     [COMPANY <text>]          default: VEXELTO_COMPANY
#     [FILE_VERSION <a.b.c.d>]  default: the project version, as four numbers
#     [COPYRIGHT <text>]        default: VEXELTO_COPYRIGHT
#     [COMMENTS <text>]         default: VEXELTO_CONTACT
#     [PRODUCT_NAME <text>]     default: the project name
#     [PRODUCT_VERSION <text>]  default: the project version
#     [ORIGINAL_FILENAME <text>] default: the target's file name
#     [LEGAL_TRADEMARKS <text>] [PRIVATE_BUILD <text>] [SPECIAL_BUILD <text>]
#     [TRANSLATION <LLLLCCCC>|NONE]  language and code page, 8 hex digits; default 040904B0
#     [STRING_TABLE <LLLLCCCC>]      key of the string table; default: the translation
#     [OMIT <value name>...]         value names left out, e.g. OMIT InternalName
#     [ICON <file.ico>])             Windows: the executable's icon (Linux installs its own)
#
# ELF record layout: NUL-terminated UTF-8 texts in pairs (name, value), starting
# with ("VexeltoVersionRecord", "1") and ending with an empty name. Names are
# the query paths "\VarFileInfo\Translation" and
# "\StringFileInfo\<table>\<value name>". Empty values are left out.
include_guard(GLOBAL)

# The text escaped for a string literal: backslashes and control characters as
# C writes them, a double quote as `quote` (C: \", RC: "").
function(_vexelto_escaped out text quote)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "${quote}" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_vexelto_c_literal out text)
  _vexelto_escaped(text "${text}" "\\\"")
  # The terminating NUL closes the literal, so no digit can extend the escape.
  set(${out} "\"${text}\\0\"" PARENT_SCOPE)
endfunction()

# A text as an RC string literal (UTF-8; the file declares code page 65001).
function(_vexelto_rc_literal out text)
  _vexelto_escaped(text "${text}" "\"\"")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# "a.b.c.d" as the four numbers of a binary version ("a,b,c,d"); missing or
# non-numeric parts count as 0.
function(_vexelto_rc_version out text)
  string(REPLACE "." ";" parts "${text}")
  set(numbers)
  foreach(i RANGE 3)
    list(LENGTH parts n)
    set(part 0)
    if(i LESS n)
      list(GET parts ${i} part)
      if(NOT part MATCHES "^[0-9]+$")
        set(part 0)
      endif()
    endif()
    list(APPEND numbers ${part})
  endforeach()
  list(JOIN numbers "," joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Writes content to file unless it holds that already: rewriting unchanged
# text would rebuild and relink every time.
function(_vexelto_write_if_changed file content)
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${file}" "${content}")
  endif()
endfunction()

function(vexelto_embed_version target)
  set(value_keywords
      COMPANY DESCRIPTION FILE_VERSION INTERNAL_NAME COPYRIGHT COMMENTS
      LEGAL_TRADEMARKS ORIGINAL_FILENAME PRODUCT_NAME PRODUCT_VERSION PRIVATE_BUILD SPECIAL_BUILD)
  set(value_names
      CompanyName FileDescription FileVersion InternalName LegalCopyright Comments
      LegalTradeMarks OriginalFileName ProductName ProductVersion PrivateBuild SpecialBuild)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "${value_keywords};TRANSLATION;STRING_TABLE;ICON" "OMIT")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vexelto_embed_version: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  string(REPLACE "." ";" parts "${PROJECT_VERSION}")
  list(LENGTH parts n)
  while(n LESS 4)
    list(APPEND parts 0)
    math(EXPR n "${n} + 1")
  endwhile()
  list(JOIN parts "." four_part_version)

  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(defaults_COMPANY "${VEXELTO_COMPANY}")
  set(defaults_FILE_VERSION "${four_part_version}")
  set(defaults_COPYRIGHT "${VEXELTO_COPYRIGHT}")
  set(defaults_COMMENTS "${VEXELTO_CONTACT}")
  set(defaults_PRODUCT_NAME "${PROJECT_NAME}")
  set(defaults_PRODUCT_VERSION "${PROJECT_VERSION}")
  set(defaults_ORIGINAL_FILENAME "${output_name}${CMAKE_EXECUTABLE_SUFFIX}")

  if(NOT ARG_TRANSLATION)
    set(ARG_TRANSLATION 040904B0)
  endif()
  if(NOT ARG_STRING_TABLE)
    set(ARG_STRING_TABLE ${ARG_TRANSLATION})
  endif()

  set(names)
  foreach(keyword name IN ZIP_LISTS value_keywords value_names)
    set(value "${ARG_${keyword}}")
    if(NOT DEFINED ARG_${keyword} AND DEFINED defaults_${keyword})
      set(value "${defaults_${keyword}}")
    endif()
    if(value STREQUAL "" OR name IN_LIST ARG_OMIT)
      continue()
    endif()
    list(APPEND names "${name}")
    # A list of texts that may hold ";": kept apart by an index instead.
    list(LENGTH names n)
    set(value_${n} "${value}")
  endforeach()

  if(WIN32)
    set(rc "// Generated by the build: the version resource of ${target}.\n#pragma code_page(65001)\n")
    if(ARG_ICON)
      string(APPEND rc "1 ICON \"${ARG_ICON}\"\n")
    endif()
    _vexelto_rc_version(file_version "${four_part_version}")
    if(DEFINED ARG_FILE_VERSION)
      _vexelto_rc_version(file_version "${ARG_FILE_VERSION}")
    endif()
    _vexelto_rc_version(product_version "${PROJECT_VERSION}")
    # FILEOS: VOS_NT_WINDOWS32; FILETYPE: VFT_APP.
    string(APPEND rc "1 VERSIONINFO\nFILEVERSION ${file_version}\nPRODUCTVERSION ${product_version}\n"
                     "FILEFLAGSMASK 0x3F\nFILEFLAGS 0x0\nFILEOS 0x40004\nFILETYPE 0x1\nFILESUBTYPE 0x0\n"
                     "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"${ARG_STRING_TABLE}\"\n    BEGIN\n")
    set(i 0)
    foreach(name IN LISTS names)
      math(EXPR i "${i} + 1")
      _vexelto_rc_literal(value_literal "${value_${i}}")
      string(APPEND rc "      VALUE \"${name}\", ${value_literal}\n")
    endforeach()
    string(APPEND rc "    END\n  END\n")
    if(NOT ARG_TRANSLATION STREQUAL "NONE")
      string(SUBSTRING "${ARG_TRANSLATION}" 0 4 language)
      string(SUBSTRING "${ARG_TRANSLATION}" 4 4 code_page)
      string(APPEND rc "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x${language}, 0x${code_page}\n  END\n")
    endif()
    string(APPEND rc "END\n")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    _vexelto_write_if_changed("${source}" "${rc}")
    target_sources(${target} PRIVATE "${source}")
    if(ARG_ICON)
      set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${ARG_ICON}")
    endif()
    return()
  endif()

  _vexelto_c_literal(entry "VexeltoVersionRecord")
  set(literals "  ${entry}")
  _vexelto_c_literal(entry "1")
  string(APPEND literals " ${entry}\n")
  if(NOT ARG_TRANSLATION STREQUAL "NONE")
    _vexelto_c_literal(name "\\VarFileInfo\\Translation")
    _vexelto_c_literal(value "${ARG_TRANSLATION}")
    string(APPEND literals "  ${name} ${value}\n")
  endif()
  set(i 0)
  foreach(name IN LISTS names)
    math(EXPR i "${i} + 1")
    _vexelto_c_literal(name_literal "\\StringFileInfo\\${ARG_STRING_TABLE}\\${name}")
    _vexelto_c_literal(value_literal "${value_${i}}")
    string(APPEND literals "  ${name_literal} ${value_literal}\n")
  endforeach()
  _vexelto_c_literal(entry "")
  string(APPEND literals "  ${entry}")

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp")
  set(content "// Generated by the build: the version record of ${target}.
[[gnu::used, gnu::section(\".vexelto_version\")]] static const char versionRecord[] =
${literals};
")
  _vexelto_write_if_changed("${source}" "${content}")
  target_sources(${target} PRIVATE "${source}")
endfunction()
