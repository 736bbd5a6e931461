// A read-only text with the keyboard focus leaves every key but its own (copy, select all) to the
// shortcuts, while writable texts keep theirs: on Qt Quick's own texts, beside shortcuts that
// compete for each key.
#include "ReadOnlyTextKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each shortcut counts its presses in the window; the app's own keys hold for every window, Escape
// for this one only.
const QByteArray scene = R"(
import QtQuick
import QtQuick.Controls
Window {
    id: root
    property int shortcutPresses: 0
    width: 400
    height: 200
    visible: true
    Column {
        width: parent.width
        TextEdit { objectName: "readOnlyText"; width: parent.width; text: "Neon Rain"; readOnly: true; selectByMouse: true }
        TextEdit { objectName: "writableText"; width: parent.width; text: "Neon Rain" }
        TextField { objectName: "textField"; width: parent.width; text: "Neon Rain" }
    }
    Shortcut { sequence: "Ctrl+1"; context: Qt.ApplicationShortcut; onActivated: ++root.shortcutPresses }
    Shortcut { sequence: "Ctrl+C"; context: Qt.ApplicationShortcut; onActivated: ++root.shortcutPresses }
    Shortcut { sequence: "Ctrl+A"; context: Qt.ApplicationShortcut; onActivated: ++root.shortcutPresses }
    Shortcut { sequence: "X"; context: Qt.ApplicationShortcut; onActivated: ++root.shortcutPresses }
    Shortcut { sequence: "Escape"; onActivated: ++root.shortcutPresses }
}
)";

// What a press on a text can change: its text, its selection and the clipboard.
QString textState(const QQuickItem &text)
{
    return text.property("text").toString() + u'|' + text.property("selectedText").toString() + u'|'
        + QGuiApplication::clipboard()->text();
}

} // namespace

class ReadOnlyTextKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::instance()->installEventFilter(&m_keys);
        QQmlComponent component(&m_engine);
        component.setData(scene, QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // The text has its first word selected and the clipboard is empty; each press goes either to a
    // shortcut, which leaves the text as it was, or to the text, which acts on it.
    void eachKeyGoesToTheShortcutOrTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<bool>("toShortcut");
        QTest::addRow("read-only text, an app key") << u"readOnlyText"_s << (Qt::CTRL | Qt::Key_1) << true;
        QTest::addRow("read-only text, a window's key") << u"readOnlyText"_s << QKeyCombination(Qt::Key_Escape) << true;
        QTest::addRow("read-only text, a letter") << u"readOnlyText"_s << QKeyCombination(Qt::Key_X) << true;
        QTest::addRow("read-only text, copy") << u"readOnlyText"_s << (Qt::CTRL | Qt::Key_C) << false;
        QTest::addRow("read-only text, select all") << u"readOnlyText"_s << (Qt::CTRL | Qt::Key_A) << false;
        QTest::addRow("writable text, an app key") << u"writableText"_s << (Qt::CTRL | Qt::Key_1) << true;
        QTest::addRow("writable text, copy") << u"writableText"_s << (Qt::CTRL | Qt::Key_C) << false;
        QTest::addRow("writable text, a letter") << u"writableText"_s << QKeyCombination(Qt::Key_X) << false;
        QTest::addRow("text field, an app key") << u"textField"_s << (Qt::CTRL | Qt::Key_1) << true;
        QTest::addRow("text field, copy") << u"textField"_s << (Qt::CTRL | Qt::Key_C) << false;
        QTest::addRow("text field, select all") << u"textField"_s << (Qt::CTRL | Qt::Key_A) << false;
        QTest::addRow("text field, a letter") << u"textField"_s << QKeyCombination(Qt::Key_X) << false;
    }
    void eachKeyGoesToTheShortcutOrTheText()
    {
        QFETCH(QString, text);
        QFETCH(QKeyCombination, key);
        QFETCH(bool, toShortcut);
        auto *item = m_window->findChild<QQuickItem *>(text);
        QVERIFY(item);
        item->forceActiveFocus();
        QVERIFY(item->hasActiveFocus());
        QMetaObject::invokeMethod(item, "select", Q_ARG(int, 0), Q_ARG(int, 4));
        QGuiApplication::clipboard()->clear();
        const QString before = textState(*item);
        const int presses = m_window->property("shortcutPresses").toInt();

        QTest::keyClick(m_window.get(), key.key(), key.keyboardModifiers());
        QCOMPARE(m_window->property("shortcutPresses").toInt() - presses, toShortcut ? 1 : 0);
        QCOMPARE(textState(*item) != before, !toShortcut);
    }

private:
    ReadOnlyTextKeys m_keys;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

QTEST_MAIN(ReadOnlyTextKeysTest)
#include "tst_readonlytextkeys.moc"
