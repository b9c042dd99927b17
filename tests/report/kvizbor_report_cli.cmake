# Runs the real kvizbor-report with command lines right and wrong: each gives its exit status and
# says what it must in Bulgarian, never in the English of the command line parser.
# Called by CTest with -DTOOL=<kvizbor-report> -DWORK=<scratch>.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty")

include(${CMAKE_CURRENT_LIST_DIR}/../support/command_line.cmake)

set(usage "Употреба: kvizbor-report ФАЙЛ\\|ПАПКА\\.\\.\\. -o ПАПКА")
set(help "${usage}.*-o, --output ПАПКА.*--db АРХИВ.*--db-init URL.*-h, --help.*2 грешен команден ред")

run(0 "${help}" --help)
run(0 "${help}" -h)
run(0 "^kvizbor-report [0-9]" --version)
run(2 "^kvizbor-report: непозната настройка: --bogus\n${usage}" --bogus empty -o out)
run(2 "непознати настройки: --bogus, -x\n${usage}" empty --bogus -x -o out)
run(2 "^kvizbor-report: след -o липсва стойност\n${usage}" empty -o)
run(2 "след --output липсва стойност" empty --output)
run(2 "след --db липсва стойност" -o out --db)
run(2 "настройката --help не приема стойност" --help=all)
run(2 "след --db-init липсва стойност" --db-init)
run(2 "--db-init не се съчетава с файлове, -o или --db" --db-init postgresql://u@h/db -o out)
run(2 "--db-init не се съчетава" empty --db-init postgresql://u@h/db)
run(1 "--db-init е за PostgreSQL" --db-init archive.sqlite)
run(2 "--wait иска цял брой секунди от 0 до 3600, не 5s" --db a.sqlite -o out --wait 5s)
run(1 "адресът на архива не е верен: липсва името на базата от данни" --db postgresql://u:pw@h -o out)
run(2 "липсва -o с папката на отчета\n${usage}")
run(2 "липсва -o" empty)
run(2 "няма файлове или папки с резултати, нито --db\n${usage}" -o out)
run(1 "missing: няма такъв файл или папка" missing -o out)
run(0 "Опити: 0 .*Отчетът: " empty -o out)

# A whole results file read from two folders: the copy is told and counted apart, as no fault,
# under the name of its file as it is.
foreach(copy IN ITEMS usb1 usb%1)
  file(COPY "${CMAKE_CURRENT_LIST_DIR}/../scenarios/expected/results_csv_bank_order.CSV"
       DESTINATION "${WORK}/${copy}")
endforeach()
run(0 "usb%1/results_csv_bank_order.CSV:1: същият опит.*Опити: 1 \\(завършени 1, незавършени 0\\) в 1 теста; непрочетени редове: 0; пропуснати копия на опити: 1\\.\n"
    usb1 usb%1 -o out)

# What a student may plant in a folder the report scans: a link to a device, a link to a results
# file elsewhere, a FIFO. None is followed or waited on; each is told as a file not read.
file(MAKE_DIRECTORY "${WORK}/planted")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/../scenarios/expected/results_csv_bank_order.CSV"
     DESTINATION "${WORK}/planted")
file(CREATE_LINK /dev/zero "${WORK}/planted/ZERO.CSV" SYMBOLIC)
file(CREATE_LINK "${CMAKE_CURRENT_LIST_DIR}/../scenarios/expected/results_tab_separator.TXT"
     "${WORK}/planted/ELSEWHERE.TXT" SYMBOLIC)
execute_process(COMMAND mkfifo "${WORK}/planted/FIFO.CSV" RESULT_VARIABLE made)
execute_process(COMMAND "${TOOL}" planted planted/FIFO.CSV -o planted-report
                WORKING_DIRECTORY "${WORK}" TIMEOUT 60
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT made EQUAL 0 OR NOT status EQUAL 0
   OR NOT out MATCHES "Опити: 1 \\(завършени 1, незавършени 0\\).*непрочетени файлове: 3\\."
   OR NOT err MATCHES "planted/ELSEWHERE.TXT: не се чете: символна връзка"
   OR NOT err MATCHES "planted/FIFO.CSV: не се чете: FIFO"
   OR NOT err MATCHES "planted/ZERO.CSV: не се чете: символна връзка")
  message(SEND_ERROR "planted files: status ${status}\noutput:\n${out}\nerrors:\n${err}")
endif()

# A link planted where the report writes its page: refused, and its target left as it was.
file(MAKE_DIRECTORY "${WORK}/linked-report")
file(WRITE "${WORK}/notes.txt" "the teacher's notes")
file(CREATE_LINK "${WORK}/notes.txt" "${WORK}/linked-report/report.html" SYMBOLIC)
run(1 "linked-report/report.html: символна връзка: отчетът не се записва през нея" empty
    -o linked-report)
file(READ "${WORK}/notes.txt" notes)
if(NOT notes STREQUAL "the teacher's notes")
  message(SEND_ERROR "the report wrote through a link: ${notes}")
endif()
