# cmake -DOUT=file -DINPUTS="a;b;c" -P concat.cmake: OUT = the inputs joined by blank lines.
set(text "")
foreach(f ${INPUTS})
  file(READ ${f} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
