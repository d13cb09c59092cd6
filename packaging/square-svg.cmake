# Gives an SVG picture a square page, its drawing centred on it, so that it
# can serve as a scalable icon: icon themes and software centres expect
# square icons. Only the root element's width and height change; the
# viewBox stays, and SVG's default aspect rule (xMidYMid meet) centres it.
# usage: cmake -DIN=drawing.svg -DOUT=icon.svg -P square-svg.cmake
file(READ "${IN}" svg)
string(REGEX MATCH "<svg[^>]*>" root "${svg}")
string(REGEX MATCH " width=\"([0-9.]+)\"" _ "${root}")
set(width "${CMAKE_MATCH_1}")
string(REGEX MATCH " height=\"([0-9.]+)\"" _ "${root}")
set(height "${CMAKE_MATCH_1}")
if(NOT root MATCHES "viewBox=" OR width STREQUAL "" OR height STREQUAL "")
    message(FATAL_ERROR "${IN}: the root element needs a width, a height and a viewBox")
endif()

if(width LESS height)
    set(side "${height}")
else()
    set(side "${width}")
endif()
string(REGEX REPLACE " width=\"[0-9.]+\"" " width=\"${side}\"" square_root "${root}")
string(REGEX REPLACE " height=\"[0-9.]+\"" " height=\"${side}\"" square_root "${square_root}")
string(REPLACE "${root}" "${square_root}" svg "${svg}")
file(WRITE "${OUT}" "${svg}")
