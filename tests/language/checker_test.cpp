/*
 * Tests CheckProgram, which checks a task table and returns the messages it finds, each ending in
 * kErrorSeparator, or kCorrect when nothing is wrong. Parameterised cases build tables from name
 * and line lists through Program and Framed and compare the joined list against messages made by
 * Err. Further tests cover CR handling, upper-casing with its editor hook, per-line progress text,
 * CheckErrorText for any code, and lines or tasks far beyond usual sizes. Err prints task numbers
 * as the checker shows them, 0 for the first task.
 */
#include "language/checker.h"

#include "program_builder.h"

#include <gtest/gtest.h>

namespace
{

// One parameterised case: a label for test names, tasks as name and line lists, and the expected
// messages.
struct CheckCase {
    const char *what;
    std::vector<std::pair<QString, QStringList>> tasks;
    QString expected; // messages without their separators, joined by "|"
    MotorWiring wiring = {};
};

// The error list with "|" between messages, so expectations stay readable.
QString Check(TaskTable table, const MotorWiring &wiring = {})
{
    const QString list = CheckProgram(table, wiring);
    EXPECT_TRUE(list.endsWith(kErrorSeparator)) << list.toStdString();
    QString joined = list.chopped(1);
    return joined.replace(kErrorSeparator, u"|"_s);
}

// Used by the "unconnected arm" case, where an ARM command becomes invalid (201) while BASE is
// still accepted.
MotorWiring ArmUnconnected()
{
    MotorWiring wiring;
    wiring.ArmMotor = u"X"_s;
    return wiring;
}

// Lets gtest print a failing case by its label instead of dumping its bytes.
void PrintTo(const CheckCase &c, std::ostream *out)
{
    *out << c.what;
}

class CheckerCases : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckerCases, GivesTheErrorList)
{
    const CheckCase &c = GetParam();
    EXPECT_EQ(Check(Program(c.tasks), c.wiring), c.expected) << c.what;
}

const QString E202 = u"Command not formatted correctly."_s;
const QString E301 = u"Not enough parameters."_s;
const QString E302 = u"Too many parameters."_s;
const QString E303 = u"Parameter not accepted."_s;

// Builds a message in the checker's format from the line and task numbers as they are printed, not
// as CheckErrorText takes them.
QString Err(int code, int line, int task, const QString &text)
{
    return u"Error %1, Line %2, Task %3: %4"_s.arg(code).arg(line).arg(task).arg(text);
}

std::vector<CheckCase> Cases()
{
    const auto main = [](const QStringList &body) {
        return std::vector<std::pair<QString, QStringList>>{{u"Main"_s, Framed(body)}};
    };
    // The whole expected string for a program without errors.
    const QString correct = u"Correct"_s;
    // Messages come in the order found: an unreferenced task's 501 comes before its other errors,
    // a negative ARM power gives 303 twice on one line while a negative BASE move gives it once,
    // and a STARTPROG or ENDPROG inside another task stops the check after its 201.
    return {
        {"start-up program",
         {{u"Main"_s, {u"STARTPROG"_s, u""_s, u"ENDPROG"_s, u""_s}}},
         Err(502, 1, 0, u"Empty task."_s)},
        {"one move", main({u"ARM;U;100"_s}), correct},
        {"lower case is accepted", main({u"arm;u;100"_s, u"beep"_s}), correct},
        {"no STARTPROG ends at once",
         {{u"Main"_s, {u"ARM;X;5"_s, u"ENDPROG"_s}}, {u"T"_s, {u"FOO"_s}}},
         Err(101, 0, 0, u"STARTPROG command not found."_s)},
        {"no ENDPROG ends at once",
         {{u"Main"_s, {u"STARTPROG"_s, u"WAIT"_s}}},
         Err(102, 0, 0, u"ENDPROG command not found."_s)},
        {"unreferenced task comes first",
         {{u"Main"_s, Framed({u"BEEP"_s})}, {u"T"_s, {u"JUNK"_s}}},
         Err(501, 1, 1, u"Task without a GOTO command (unreferenced task)."_s) + u'|' +
             Err(201, 1, 1, u"Command JUNK not valid."_s) + u'|' +
             Err(502, 1, 1, u"Empty task."_s)},
        {"malformed and bad parameter", main({u"ARM;X;5"_s, u"ARM;U;5X"_s}),
         Err(202, 2, 0, E202) + u'|' + Err(303, 3, 0, E303)},
        {"negative power twice", main({u"BEEP"_s, u"ARM;P;-1"_s}),
         Err(303, 3, 0, E303) + u'|' + Err(303, 3, 0, E303)},
        {"negative move once", main({u"BASE;L;-5"_s}), Err(303, 2, 0, E303)},
        {"ENDLOOP before LOOP", main({u"ENDLOOP"_s, u"BEEP"_s}),
         Err(402, 2, 0, u"ENDLOOP command found without LOOP."_s) + u'|' +
             Err(402, 4, 0, u"ENDLOOP command found without LOOP."_s)},
        {"unclosed loop reported at the last line only for its task",
         {{u"Main"_s, Framed({u"GOTO;1"_s, u"LOOP;2"_s})}, {u"T"_s, {u"LOOP;3"_s, u"ENDLOOP"_s}}},
         Err(401, 4, 0, u"LOOP command found without ENDLOOP."_s)},
        {"a refused LOOP does not count", main({u"LOOP;0"_s, u"ENDLOOP"_s}),
         Err(303, 2, 0, E303) + u'|' + Err(402, 3, 0, u"ENDLOOP command found without LOOP."_s) +
             u'|' + Err(402, 4, 0, u"ENDLOOP command found without LOOP."_s)},
        {"STARTPROG in another task ends the check",
         {{u"Main"_s, Framed({u"GOTO;1"_s})},
          {u"T"_s, {u"BEEP"_s, u"STARTPROG"_s, u"JUNK"_s}},
          {u"U"_s, {u"JUNK"_s}}},
         Err(201, 2, 1, u"Command STARTPROG not valid."_s)},
        {"ENDPROG in another task ends the check",
         {{u"Main"_s, Framed({u"GOTO;1"_s})}, {u"T"_s, {u"ENDPROG"_s, u"JUNK"_s}}},
         Err(201, 1, 1, u"Command ENDPROG not valid."_s)},
        {"ENDPROGX ends the check", main({u"ENDPROGX"_s, u"JUNK"_s}),
         Err(202, 2, 0, E202) + u'|' + Err(102, 2, 0, u"ENDPROG command not found."_s)},
        {"STARTPROGX does not start",
         {{u"Main"_s, {u"STARTPROGX"_s, u"JUNK"_s, u"ENDPROG"_s}}},
         Err(202, 1, 0, E202) + u'|' + Err(101, 1, 0, u"STARTPROG command not found."_s) + u'|' +
             Err(502, 1, 0, u"Empty task."_s)},
        {"only a remark starts nothing",
         {{u"Main"_s, {u"'STARTPROG"_s, u"JUNK"_s, u"ENDPROG"_s}}},
         Err(502, 1, 0, u"Empty task."_s)},
        {"lines outside the frame are passed over",
         {{u"Main"_s, {u"JUNK"_s, u"STARTPROG"_s, u"BEEP"_s, u"ENDPROG"_s, u"JUNK"_s, u"WAIT"_s}}},
         correct},
        {"remarks only",
         {{u"Main"_s, Framed({u"'ARM;U;5"_s, u""_s})}},
         Err(502, 1, 0, u"Empty task."_s)},
        {"WAIT forms",
         main({u"WAIT"_s, u"WAITX"_s, u"WAIT;"_s, u"WAIT;0"_s, u"WAIT;32767"_s, u"WAIT;32768"_s,
               u"WAIT;5;6"_s}),
         Err(301, 2, 0, E301) + u'|' + Err(301, 3, 0, E301) + u'|' + Err(301, 4, 0, E301) + u'|' +
             Err(303, 5, 0, E303) + u'|' + Err(303, 7, 0, E303) + u'|' + Err(302, 8, 0, E302)},
        {"LOOP alone", main({u"LOOP"_s}), Err(202, 2, 0, E202)},
        {"parameter forms",
         main({u"ARM;U;0100"_s, u"ARM;U;+5"_s, u"ARM;U; 5"_s, u"ARM;U;5 "_s, u"ARM;U;5;6"_s,
               u"ARM;U;-0"_s, u"ARM;U;0"_s, u"ARM;U;"_s}),
         Err(303, 2, 0, E303) + u'|' + Err(303, 3, 0, E303) + u'|' + Err(303, 4, 0, E303) + u'|' +
             Err(303, 5, 0, E303) + u'|' + Err(302, 6, 0, E302) + u'|' + Err(303, 7, 0, E303) +
             u'|' + Err(301, 9, 0, E301)},
        {"power range", main({u"CLAW;P;7"_s, u"CLAW;P;8"_s, u"BASE;P;0"_s}), Err(303, 3, 0, E303)},
        {"stop forms", main({u"ARM;S"_s, u"ARM;S;"_s, u"ARM;STOP"_s, u"ARMS"_s}),
         Err(202, 3, 0, E202) + u'|' + Err(202, 4, 0, E202) + u'|' + Err(202, 5, 0, E202)},
        {"exact commands", main({u"BEEP"_s, u"BEEP "_s, u"OFF"_s, u"OFFX"_s, u"ENDLOOPS"_s}),
         Err(202, 3, 0, E202) + u'|' + Err(202, 5, 0, E202) + u'|' + Err(202, 6, 0, E202)},
        {"GOTO forms",
         {{u"Main"_s, Framed({u"GOTO;0"_s, u"GOTO;10"_s, u"GOTO;3"_s, u"GOTO1"_s, u"GOTO;"_s,
                              u"GOTO;1;"_s, u"GOTO;1"_s})},
          {u"T"_s, {u"BEEP"_s}}},
         Err(303, 2, 0, E303) + u'|' + Err(303, 3, 0, E303) + u'|' +
             Err(503, 4, 0, u"GOTO references a non-existent task."_s) + u'|' +
             Err(202, 5, 0, E202) + u'|' + Err(301, 6, 0, E301) + u'|' + Err(302, 7, 0, E302)},
        {"GOTO outside the main task: 201, then its own tests",
         {{u"Main"_s, Framed({u"GOTO;1"_s})}, {u"T"_s, {u"GOTO;2"_s}}, {u"U"_s, {u"BEEP"_s}}},
         Err(201, 1, 1, u"Command GOTO;2 not valid."_s)},
        {"unconnected arm", main({u"ARM;S"_s, u"BASE;S"_s}),
         Err(201, 2, 0, u"Command ARM;S not valid."_s), ArmUnconnected()},
        {"unknown command and spaces", main({u" BEEP"_s, u"HELLO"_s, u"OFF"_s}),
         Err(201, 2, 0, u"Command  BEEP not valid."_s) + u'|' +
             Err(201, 3, 0, u"Command HELLO not valid."_s)},
        {"a lone LF keeps one line",
         {{u"Main"_s, {u"STARTPROG\nBEEP"_s, u"ENDPROG"_s}}},
         Err(202, 1, 0, E202) + u'|' + Err(101, 1, 0, u"STARTPROG command not found."_s) + u'|' +
             Err(502, 1, 0, u"Empty task."_s)},
        {"sharp s stays one character", main({u"stra\u00dfe"_s}),
         Err(201, 2, 0, u"Command STRA\u00dfE not valid."_s) + u'|' +
             Err(502, 1, 0, u"Empty task."_s)},
        {"NUL inside a command", main({QStringView(u"BEEP\0", 5).toString()}),
         Err(202, 2, 0, E202)},
    };
}

// Each case becomes its own test, named through PrintTo.
INSTANTIATE_TEST_SUITE_P(Checker, CheckerCases, testing::ValuesIn(Cases()));

// A CR consumes the character after it, so "\rX" and "\rY" act as plain line breaks and the
// program checks as correct.
TEST(Checker, CharacterAfterCrIsSkipped)
{
    TaskTable table;
    table.Tasks(1) = {u"Main"_s, u"STARTPROG\rXBEEP\rYENDPROG"_s};
    EXPECT_EQ(CheckProgram(table, {}), kCorrect);
}

// Task texts are upper-cased in the table, including an unused slot's text, while task names stay
// as written; the editor hook runs once.
TEST(Checker, UpperCasesEveryTextButNoName)
{
    TaskTable table = Program({{u"Main"_s, Framed({u"goto;1"_s})}, {u"lower"_s, {u"beep"_s}}});
    table.Tasks(5).Text = u"empty slot text"_s;
    int editorCalls = 0;
    LanguageHooks hooks;
    hooks.upperCaseEditor = [&] { ++editorCalls; };
    EXPECT_EQ(CheckProgram(table, {}, hooks), kCorrect);
    EXPECT_EQ(editorCalls, 1);
    // The lower-case "goto;1" comes back upper-cased, with CRLF between lines.
    EXPECT_EQ(table.Tasks(1).Text, u"STARTPROG\r\nGOTO;1\r\nENDPROG");
    EXPECT_EQ(table.Tasks(2).Name, u"lower");
    EXPECT_EQ(table.Tasks(5).Text, u"EMPTY SLOT TEXT");
}

TEST(Checker, ShowsProgressForEveryLineOfEveryTask)
{
    QStringList body;
    for (int i = 0; i < 38; ++i)
        body << u"BEEP"_s;
    TaskTable table = Program({{u"Main"_s, Framed(body)}});
    QStringList texts;
    LanguageHooks hooks;
    hooks.status = [&](const QString &text) { texts << text; };
    CheckProgram(table, {}, hooks);
    ASSERT_EQ(texts.size(), 40);
    EXPECT_EQ(texts.first(), u"Checking line 1 of 40 (2% done) of task 1");
    EXPECT_EQ(texts.last(), u"Checking line 40 of 40 (100% done) of task 1");
}

// CheckErrorText takes the task number one higher than it prints (3 gives "Task 2"), answers an
// unknown code with "Unknown error.", and prints line numbers above 32767 as given.
TEST(Checker, ErrorTextForAnyCode)
{
    EXPECT_EQ(CheckErrorText(201, 4, 3, u"FOO"_s),
              u"Error 201, Line 4, Task 2: Command FOO not valid.");
    EXPECT_EQ(CheckErrorText(999, 0, 1), u"Error 999, Line 0, Task 0: Unknown error.");
    EXPECT_EQ(CheckErrorText(303, 40000, 1),
              u"Error 303, Line 40000, Task 0: Parameter not accepted.");
}

// A one-million-character word is echoed whole in its 201 message, and a parameter of 2^20 digits
// is refused with 303.
TEST(Checker, VeryLongLines)
{
    const QString longWord = QString(1 << 20, u'A');
    const QString longNumber = u"ARM;U;"_s + QString(1 << 20, u'1');
    TaskTable table = Program({{u"Main"_s, Framed({longWord, longNumber})}});
    EXPECT_EQ(CheckProgram(table, {}), u"Error 201, Line 2, Task 0: Command "_s + longWord +
                                           u" not valid.\u00a7Error 303, Line 3, Task 0: "
                                           u"Parameter not accepted.\u00a7"_s);
}

TEST(Checker, LongTaskKeepsTrueLineNumbers)
{
    QStringList body(40000, u"BEEP"_s);
    body << u"JUNK"_s;
    TaskTable table = Program({{u"Main"_s, Framed(body)}});
    EXPECT_EQ(CheckProgram(table, {}),
              u"Error 201, Line 40002, Task 0: Command JUNK not valid.\u00a7");
}

} // namespace
