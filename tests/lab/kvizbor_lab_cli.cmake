# Runs the real kvizbor-lab with command lines that end at once: each gives its exit status and
# says what it must in Bulgarian, and none needs a display.
# Called by CTest with -DTOOL=<kvizbor-lab>.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/command_line.cmake)

set(usage "Употреба: kvizbor-lab \\[--db ФАЙЛ")
run(0 "${usage}.*--lesson-start ЧАС.*~/.pgpass.*2 грешен команден ред" --help)
run(0 "^kvizbor-lab [0-9]" --version)
run(2 "^kvizbor-lab: непознати настройки: --bogus, -x\n${usage}" --bogus -x)
run(2 "^kvizbor-lab: непозната настройка: --bogus\n${usage}" --bogus)
run(2 "^kvizbor-lab: след --db липсва стойност\n${usage}" --db)
run(2 "след --lesson-start липсва стойност" --lesson-start)
run(2 "настройката --help не приема стойност" --help=all)
run(2 "излишни думи: archive.sqlite" archive.sqlite)
run(2 "началото на урока «25:00» не се разбира" --lesson-start 25:00)
