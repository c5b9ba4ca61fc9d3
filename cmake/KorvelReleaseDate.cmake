# The release's date, for the man pages and the Debian changelog:
#   KORVEL_DATE            YYYY-MM-DD
#   KORVEL_CHANGELOG_DATE  the same day in the Debian changelog's form
# It is the date of this version's heading in CHANGELOG.md
# ("## [1.2.0] - 2027-01-31"); while the version has none, the date of the
# last commit; outside a git checkout, SOURCE_DATE_EPOCH; only then the day
# of configuring. So two builds of one tree say the same, whenever they run.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md korvel_heading
  REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]")
set(KORVEL_DATE "")
if(korvel_heading)
  string(REGEX MATCH "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]" KORVEL_DATE "${korvel_heading}")
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%cs
      OUTPUT_VARIABLE KORVEL_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
    if(NOT git_status EQUAL 0)
      set(KORVEL_DATE "")
    endif()
  endif()
endif()
if(KORVEL_DATE STREQUAL "")
  # TIMESTAMP follows SOURCE_DATE_EPOCH when it is set.
  string(TIMESTAMP KORVEL_DATE "%Y-%m-%d" UTC)
endif()

# The Debian changelog's form: "Wed, 23 Dec 2026 00:00:00 +0000".
string(REPLACE "-" ";" korvel_parts "${KORVEL_DATE}")
list(GET korvel_parts 0 korvel_year)
list(GET korvel_parts 1 korvel_month)
list(GET korvel_parts 2 korvel_day)
# Day of the week by Zeller's congruence (0 = Saturday).
math(EXPR korvel_m "${korvel_month}")
math(EXPR korvel_y "${korvel_year}")
if(korvel_m LESS 3)
  math(EXPR korvel_m "${korvel_m} + 12")
  math(EXPR korvel_y "${korvel_y} - 1")
endif()
math(EXPR korvel_weekday
  "(${korvel_day} + (13 * (${korvel_m} + 1)) / 5 + ${korvel_y} % 100 + (${korvel_y} % 100) / 4 + (${korvel_y} / 100) / 4 + 5 * (${korvel_y} / 100)) % 7")
set(korvel_weekdays Sat Sun Mon Tue Wed Thu Fri)
set(korvel_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET korvel_weekdays ${korvel_weekday} korvel_weekday_name)
math(EXPR korvel_month_index "${korvel_month} - 1")
list(GET korvel_months ${korvel_month_index} korvel_month_name)
set(KORVEL_CHANGELOG_DATE "${korvel_weekday_name}, ${korvel_day} ${korvel_month_name} ${korvel_year} 00:00:00 +0000")
