// Answers the modal windows a test's command opens, from inside their event loops. Every wait
// is bounded and every window gets closed, so a wrong answer fails the test instead of
// hanging it until its timeout.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using ModalHandler = std::function<void(QWidget *)>;

// Closes a window for good: a message box without an escape button ignores close().
inline void DismissModal(QWidget *modal)
{
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

// Runs `handler` on `modal`; a window the handler left open is dismissed and the test fails.
inline void RunModalHandler(QWidget *modal, const ModalHandler &handler)
{
    const QPointer<QWidget> window(modal);
    handler(modal);
    if (window && window->isVisible()) {
        ADD_FAILURE() << "the answer left \"" << window->windowTitle().toStdString() << "\" open";
        DismissModal(window);
    }
}

// Answers the next modal windows, one handler each in order. It polls only while a command's
// event loop runs, also while a handler waits, so a window opened from inside a handler gets
// the next handler. A window beyond the list is dismissed and fails the test. Only the newest
// live answer polls, so a test can keep an answered one while it makes the next.
class ModalAnswer
{
  public:
    using Handler = ModalHandler;
    explicit ModalAnswer(QList<Handler> handlers) : m_handlers(std::move(handlers))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
        m_previous = std::exchange(newest(), this);
    }
    explicit ModalAnswer(Handler handler) : ModalAnswer(QList<Handler>{std::move(handler)}) {}
    ~ModalAnswer() { newest() = m_previous; }
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    bool answered() const { return m_texts.size() == m_handlers.size(); }
    // The text of the i-th window when it was a message box.
    QString text(int i = 0) const { return m_texts.value(i); }

  private:
    static ModalAnswer *&newest()
    {
        static ModalAnswer *answer = nullptr;
        return answer;
    }

    void poll()
    {
        if (newest() != this)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || std::any_of(m_seen.cbegin(), m_seen.cend(),
                                  [modal](const QPointer<QWidget> &seen) { return seen == modal; }))
            return;
        m_seen << modal;
        auto *box = qobject_cast<QMessageBox *>(modal);
        const QString text = box ? box->text() : QString();
        if (answered()) {
            ADD_FAILURE() << "unexpected window \"" << modal->windowTitle().toStdString()
                          << "\": " << text.toStdString();
            DismissModal(modal);
            return;
        }
        m_texts << text;
        const Handler handler = m_handlers[m_texts.size() - 1];
        // A timer does not fire again while its own slot runs: a window the handler opens
        // (a question a dialog asks on accept, say) is polled by one of its own.
        QTimer meanwhile;
        meanwhile.setInterval(10);
        QObject::connect(&meanwhile, &QTimer::timeout, [this] { poll(); });
        meanwhile.start();
        RunModalHandler(modal, handler);
    }

    QList<Handler> m_handlers;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_seen;
    QStringList m_texts;
    ModalAnswer *m_previous = nullptr;
};

// Clicks one button of a message box; any other window is dismissed, and a box without that
// button is dismissed and fails the test.
inline ModalHandler ClickButton(QMessageBox::StandardButton button)
{
    return [button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QAbstractButton *target = box ? box->button(button) : nullptr;
        if (target) {
            target->click();
            return;
        }
        if (box)
            ADD_FAILURE() << "no such button in \"" << box->text().toStdString() << '"';
        DismissModal(modal);
    };
}

// Clicks one button of the next message box.
inline std::unique_ptr<ModalAnswer> AnswerMessageBox(QMessageBox::StandardButton button)
{
    return std::make_unique<ModalAnswer>(ClickButton(button));
}

// Answers whichever modal window is active on one of the next `attemptsLeft` polls, then
// forgets it: for a window the test opens itself, or one nested in another's answer.
inline void AnswerNextModal(ModalHandler answer, int attemptsLeft = 200)
{
    QTimer::singleShot(10, [answer = std::move(answer), attemptsLeft]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            RunModalHandler(modal, answer);
            return;
        }
        if (attemptsLeft > 0)
            AnswerNextModal(std::move(answer), attemptsLeft - 1);
    });
}

// Answers a file dialog with `path`, or cancels it when `path` is empty. A window that
// accept() opens meanwhile (a question, a warning) is one the test did not expect: the
// answer dismisses it and the test fails, and the typing stops after five seconds.
inline ModalHandler ChooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            ADD_FAILURE() << "not a file dialog: " << modal->windowTitle().toStdString();
        if (!dialog || path.isEmpty()) {
            DismissModal(modal);
            return;
        }
        // The dialog fills its folder in the background and clears the name field when the
        // folder arrives: type the answer again until the dialog takes it.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        const bool taken = QTest::qWaitFor(
            [&] {
                // A proposed name is selected in the list, and a selection beats typed text.
                dialog->selectFile(path);
                name->setText(path);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
                return !dialog->isVisible();
            },
            5000);
        if (!taken)
            dialog->close(); // the test's own checks fail
    };
}
