#!/usr/bin/env python3
"""Writes the 70-question bank of this folder: the largest test the program takes (70 questions,
6 answers each), for the benchmarks and the kill tests. Question q asks for a product of two
numbers; every seventh question has two correct answers, every ninth always asks for an
argument, and every tenth has a question picture (480 x 320, drawn with ImageMagick's convert).

usage: make_bank.py [FOLDER]     (default: the folder of this script)
"""
import os
import subprocess
import sys

QUESTIONS = 70
ANSWERS = 6


def item(text):
    # A text with blanks at its end goes between quotes, every other one after "|".
    return f'"{text}"' if text != text.rstrip() else f"|{text}"


def test_text():
    return "\n".join([
        "# Тестът като цяло: 70 въпроса по таблицата за умножение, по 6 отговора на въпрос.",
        "[List_awtori(0)]",
        item("Математика – тест с 70 въпроса "),
        item("Тест на тема „Умножение на двуцифрени числа“"),
        item("Автор на теста: учител по математика"),
        item("ARITM70"),
        item(str(QUESTIONS)),
        item(str(ANSWERS)),
        "",
        "[List_awtori(1)]",
        item("Добре дошли! Тестът има 70 въпроса; на всеки има шест отговора."),
        item("Напишете името си, номера си в класа и класа си и натиснете „Въведи“."),
        item("Когато до отговорите има квадратчета, верните отговори са повече от един."),
        "",
        "[Text_wyp]",
        item("Въведение"),
        item("Тестът проверява умножението на двуцифрено по едноцифрено число."),
        "",
        "[Distrak]",
        item("Използвана литература"),
        item("1. Учебник по математика за 4. клас."),
        "",
        "[Text_Opis]",
        item("Речник на понятията"),
        item("Произведение – резултатът от умножението на два множителя."),
        "",
        "[Otgowori]",
        'key = "не се чете"',
        'weight = "не се чете"',
        "",
        "[Grafika_Spi]",
        'Test_GraW = "0"',
        'Test_GraO = "0"',
        "",
    ])


def question_text(q):
    a, b = 10 + q, 2 + q % 8
    product = a * b
    answers = [product - 10, product, product + 1, product + 10, a + b, product - 1]
    correct = [False, True, False, False, False, False]
    question = f"Колко е {a} × {b}?"
    if q % 7 == 0:
        # Two correct answers: the product and the same number written as a sum.
        answers[3] = f"{a * (b - 1)} + {a}"
        correct[3] = True
        question = f"Кои от записаните числа са равни на {a} × {b}?"
    rotate = q % ANSWERS
    answers = answers[rotate:] + answers[:rotate]
    correct = correct[rotate:] + correct[:rotate]
    key = "".join("1" if c else "0" for c in correct) + (" " if q % 9 == 0 else "0")
    weight = ["1", "0.5", "2", "1.5"][q % 4]
    right = ", ".join(str(x) for x, c in zip(answers, correct) if c)
    lines = [
        f"# Въпрос {q}: {a} по {b}",
        "",
        "[Text_wyp]",
        item(f"Помощ: {a} × {b} = {a} + {a} + … ({b} пъти)." if q % 3 == 0 else ""),
        item(question),
        "",
        "[Distrak]",
        item("Помощ: сравнете последната цифра на произведението." if q % 4 == 0 else ""),
        *[item(str(x)) for x in answers],
        item("Обяснете как сметнахте:"),
        "",
        "[Text_Opis]",
        item(" " if q % 5 == 0 else ""),
        item(f"Верен отговор: {right}"),
        item(f"{a} × {b} = {a // 10 * 10} × {b} + {a % 10} × {b} = {a // 10 * 10 * b} + {a % 10 * b} = {product}."),
        item("Последната цифра на произведението е последната цифра на "
             f"{a % 10} × {b} = {a % 10 * b}."),
        "",
        "[Otgowori]",
        f'key = "{key}"',
        f'weight = "{weight}"',
        "",
        "[Grafika_Spi]",
        f'Test_GraW = "{1 if q % 10 == 0 else 0}"',
        'Test_GraO = "0"',
        "",
    ]
    return "\n".join(lines)


def draw_picture(path, q):
    subprocess.run(["convert", "-size", "480x320", "gradient:#fff8dc-#87ceeb",
                    "-fill", "#203040", "-pointsize", "64", "-gravity", "center",
                    "-annotate", "+0+0", f"{10 + q} × {2 + q % 8}", "-quality", "85", path],
                   check=True)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(folder, "pictures"), exist_ok=True)
    with open(os.path.join(folder, "test.txt"), "w", encoding="utf-8") as out:
        out.write(test_text())
    for q in range(1, QUESTIONS + 1):
        with open(os.path.join(folder, f"q{q:02}.txt"), "w", encoding="utf-8") as out:
            out.write(question_text(q))
        if q % 10 == 0:
            draw_picture(os.path.join(folder, "pictures", f"W{q:02}.jpg"), q)
    with open(os.path.join(folder, "effects.txt"), "w", encoding="utf-8") as out:
        out.write("# Без картини към обясненията: един ефект, който не се използва.\n"
                  "[Rev_Graf(0)]\n|1\n")


if __name__ == "__main__":
    main()
