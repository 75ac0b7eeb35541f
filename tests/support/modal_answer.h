// Answers the next modal dialog from inside its event loop: polls for the active modal widget
// (bounded, so a dialog that never appears fails the test instead of hanging it) and hands it
// to the given function, which accepts or rejects it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

inline void AnswerNextModal(std::function<void(QWidget *)> answer, int attemptsLeft = 200)
{
    QTimer::singleShot(10, [answer = std::move(answer), attemptsLeft]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            answer(modal);
            return;
        }
        if (attemptsLeft > 0)
            AnswerNextModal(std::move(answer), attemptsLeft - 1);
    });
}
