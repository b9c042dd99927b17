# Runs the real kvizbor-collect with command lines that end at once: each gives its exit status
# and says what it must in Bulgarian, never in the parser's own English.
# Called by CTest with -DTOOL=<kvizbor-collect>.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/command_line.cmake)

set(usage "Употреба: kvizbor-collect \\[--config ФАЙЛ\\] \\[--check\\]\n")
set(help "Помощ: kvizbor-collect --help\n$")
run(0 "^${usage}.*--check .*2 грешен команден ред" --help)
run(0 "^kvizbor-collect [0-9]" --version)
run(2 "^kvizbor-collect: непозната настройка: --bogus\n${usage}${help}" --bogus)
run(2 "^kvizbor-collect: непознати настройки: --bogus, -x\n${usage}${help}" --bogus -x)
run(2 "^kvizbor-collect: след --config липсва стойност\n${usage}${help}" --config)
run(2 "^kvizbor-collect: настройката --check не приема стойност\n" --check=yes)
run(2 "^kvizbor-collect: излишни аргументи: one two\n${usage}${help}" one two)
