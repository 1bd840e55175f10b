# Writes the translation template of the plug-in: every text its sources pass
# to the language pack, in the messenger's language-pack format, one
# "[English text]" line each, the translations left for the translator.
#
# Usage: cmake -DOUT=FILE -DNAME=Quorbel -DVERSION=0.0.0.2 -DDLL=K_Quorbel.dll
#              -DSOURCES=a.cpp|b.cpp|options.rc -P langpack-template.cmake
#
# Texts are found where the code hands a string literal to one of the calls
# below (every literal of the argument list: both texts of a "?:" count), and
# in the dialog templates of .rc files, whose control texts the dialog
# translation turns. Adjacent literals are joined as the compiler joins them.
# The texts come in the order of SOURCES, each once, where it is first found.
cmake_minimum_required(VERSION 3.25)

# The calls whose literal arguments pass through "LangPack/TranslateString"
# are the functions that take a TranslatedText (host/link.h), found in the
# sources themselves: Translate and TranslateFormat, and those that hand the
# text on to Translate.
set(marker TranslatedText)

# CMake lists split at ";", treat "[" "]" and "\" specially, and quotes end
# arguments; inside this script those characters travel as control
# characters and come back at the end.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 line_feed)
string(ASCII 5 backslash)
string(ASCII 6 quote)
string(ASCII 7 separator)

function(encode text_var)
  set(t "${${text_var}}")
  string(REPLACE ";" "${semicolon}" t "${t}")
  string(REPLACE "[" "${open_bracket}" t "${t}")
  string(REPLACE "]" "${close_bracket}" t "${t}")
  string(REPLACE "\\" "${backslash}" t "${t}")
  string(REPLACE "\"" "${quote}" t "${t}")
  string(REPLACE "\n" "${line_feed}" t "${t}")
  set(${text_var} "${t}" PARENT_SCOPE)
endfunction()

# Reads a call's arguments from the start of rest (just after its "("): sets
# literals to the texts of its string literals, in template escapes, and
# consumed to the number of characters up to and with the matching ")".
function(read_arguments rest literals_var consumed_var)
  string(LENGTH "${rest}" length)
  set(depth 1)
  set(i 0)
  set(result "")
  set(current "")
  set(have_current FALSE)
  while(i LESS length)
    string(SUBSTRING "${rest}" ${i} 1 c)
    math(EXPR i "${i} + 1")
    if(c STREQUAL "${quote}")
      # One literal. C's \n \t \r \\ are the template's own; an escaped
      # quote or apostrophe is the plain character.
      set(text "")
      while(i LESS length)
        string(SUBSTRING "${rest}" ${i} 1 c)
        math(EXPR i "${i} + 1")
        if(c STREQUAL "${quote}")
          break()
        elseif(c STREQUAL "${backslash}")
          string(SUBSTRING "${rest}" ${i} 1 e)
          math(EXPR i "${i} + 1")
          if(e STREQUAL "${quote}" OR e STREQUAL "'" OR e STREQUAL "?")
            string(APPEND text "${e}")
          else()
            string(APPEND text "${backslash}${e}")
          endif()
        else()
          string(APPEND text "${c}")
        endif()
      endwhile()
      string(APPEND current "${text}")
      set(have_current TRUE)
    elseif(c STREQUAL " " OR c STREQUAL "\t" OR c STREQUAL "\r" OR c STREQUAL "${line_feed}")
      # White space between adjacent literals keeps them one text.
    else()
      if(have_current)
        list(APPEND result "${current}")
        set(current "")
        set(have_current FALSE)
      endif()
      if(c STREQUAL "(")
        math(EXPR depth "${depth} + 1")
      elseif(c STREQUAL ")")
        math(EXPR depth "${depth} - 1")
        if(depth EQUAL 0)
          break()
        endif()
      endif()
    endif()
  endwhile()
  if(have_current)
    list(APPEND result "${current}")
  endif()
  set(${literals_var} "${result}" PARENT_SCOPE)
  set(${consumed_var} ${i} PARENT_SCOPE)
endfunction()

# The functions of path that take a TranslatedText, appended to names_var.
function(find_translating_calls path names_var)
  file(READ "${path}" content)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(([^(){};]*[, \t])?${marker}[ \t]" declarations "${content}")
  set(names ${${names_var}})
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" name "${declaration}")
    if(NOT name IN_LIST names)
      list(APPEND names ${name})
    endif()
  endforeach()
  set(${names_var} ${names} PARENT_SCOPE)
endfunction()

function(scan_source path texts_var)
  file(READ "${path}" content)
  # Lines that are only a comment say nothing to the template.
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "\n" content "\n${content}")
  encode(content)
  list(JOIN translating_calls "|" names)
  set(found "")
  set(rest "${content}")
  while(TRUE)
    string(REGEX MATCH "[^A-Za-z0-9_](${names})\\(" call "${rest}")
    if(call STREQUAL "")
      break()
    endif()
    string(FIND "${rest}" "${call}" at)
    string(LENGTH "${call}" call_length)
    math(EXPR after "${at} + ${call_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    read_arguments("${rest}" literals consumed)
    list(APPEND found ${literals})
    string(SUBSTRING "${rest}" ${consumed} -1 rest)
  endwhile()
  set(${texts_var} "${found}" PARENT_SCOPE)
endfunction()

# The control texts of the dialog templates: the first literal of each
# statement between BEGIN and END, and a dialog's CAPTION. The resource
# compiler writes a quote inside a text as two.
function(scan_resources path texts_var)
  file(STRINGS "${path}" lines)
  set(found "")
  set(inside FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*BEGIN")
      set(inside TRUE)
    elseif(line MATCHES "^[ \t]*END")
      set(inside FALSE)
    elseif(line MATCHES "^[ \t]*([A-Z]+)[ \t]+\"(([^\"]|\"\")*)\"" AND
           (inside OR CMAKE_MATCH_1 STREQUAL "CAPTION"))
      string(REPLACE "\"\"" "\"" text "${CMAKE_MATCH_2}")
      encode(text)
      list(APPEND found "${text}")
    endif()
  endforeach()
  set(${texts_var} "${found}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" sources "${SOURCES}")
set(translating_calls "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.rc$")
    find_translating_calls("${source}" translating_calls)
  endif()
endforeach()
set(texts "")
set(seen "${separator}")
foreach(source IN LISTS sources)
  if(source MATCHES "\\.rc$")
    scan_resources("${source}" found)
  else()
    scan_source("${source}" found)
  endif()
  foreach(text IN LISTS found)
    string(FIND "${seen}" "${separator}${text}${separator}" at)
    if(NOT text STREQUAL "" AND at EQUAL -1)
      list(APPEND texts "${text}")
      string(APPEND seen "${text}${separator}")
    endif()
  endforeach()
endforeach()

set(crlf "\r\n")
string(CONCAT header
  ";============================================================${crlf}"
  ";  File: ${DLL}${crlf}"
  ";  Plugin: ${NAME}${crlf}"
  ";  Version: ${VERSION}${crlf}"
  ";============================================================${crlf}"
  "; Translation template: every text the plug-in shows through the language${crlf}"
  "; pack. Put the translation on the line after its [English text], and add${crlf}"
  "; ${DLL} to the Plugins-included line of your langpack_<language>.txt.${crlf}"
  "; In both lines \\n stands for a line break, \\t for a tab, \\r for a CR,${crlf}"
  "; and a backslash before any other character for that character (so a${crlf}"
  "; translation that starts with ; or [ begins with a backslash). Keep the${crlf}"
  "; format codes (%d, %s) of the English text, in their order: a translation${crlf}"
  "; that changes them is not used. A text left untranslated shows in English.${crlf}")
set(body "")
foreach(text IN LISTS texts)
  string(APPEND body "${open_bracket}${text}${close_bracket}${crlf}")
endforeach()
string(REPLACE "${semicolon}" ";" body "${body}")
string(REPLACE "${open_bracket}" "[" body "${body}")
string(REPLACE "${close_bracket}" "]" body "${body}")
string(REPLACE "${backslash}" "\\" body "${body}")
string(REPLACE "${quote}" "\"" body "${body}")
string(REPLACE "${line_feed}" "\\n" body "${body}")
file(WRITE "${OUT}.tmp" "${header}${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
