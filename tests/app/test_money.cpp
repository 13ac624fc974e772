/*
 * Checks the number and time helpers of the shop on plain values, without a server or a window:
 * rupee text, lenient reading of JSON numbers, quantity text and the change to Indian time. The
 * calls are written with a leading :: because the test slots have the same names and would hide
 * the functions.
 */
#include "data/money.h"

#include <QJsonValue>
#include <QTest>

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "₹0";
        QTest::newRow("five") << 5.0 << "₹5";
        QTest::newRow("half rupee") << 999.5 << "₹999.50";
        QTest::newRow("thousand") << 1000.0 << "₹1,000";
        // Rounding comes first, to 123456.79. Then the last three digits form a group and those
        // before them go in pairs: 1,23,456.
        QTest::newRow("lakh, rounded") << 123456.789 << "₹1,23,456.79";
        QTest::newRow("crore") << 10000000.0 << "₹1,00,00,000";
        QTest::newRow("negative") << -1500.05 << "-₹1,500.05";
        QTest::newRow("four digits") << 1234.0 << "₹1,234";
        QTest::newRow("ten lakh") << 1000000.0 << "₹10,00,000";
        // The sign has to be decided after rounding, otherwise this would read as minus zero.
        QTest::newRow("negative rounds to zero") << -0.001 << "₹0";
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(::money(amount), text);
    }

    void toD_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("decimal text") << QJsonValue("12.50") << 12.5;
        QTest::newRow("spaced text") << QJsonValue(" 7 ") << 7.0;
        QTest::newRow("letters") << QJsonValue("abc") << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
        QTest::newRow("number") << QJsonValue(3) << 3.0;
        // Qt reads the text "inf" as a valid infinite number, so a successful conversion is not
        // enough and the result must be checked for being finite.
        QTest::newRow("not finite") << QJsonValue("inf") << 0.0;
    }
    void toD()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, number);
        QCOMPARE(::toD(value), number);
    }

    void qtyText_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("half") << 1.5 << "1.5";
        QTest::newRow("three decimals") << 0.125 << "0.125";
        QTest::newRow("rounded to three") << 0.33333 << "0.333";
    }
    void qtyText()
    {
        QFETCH(double, qty);
        QFETCH(QString, text);
        QCOMPARE(::qtyText(qty), text);
    }

    void istOf()
    {
        // India is 5:30 ahead of UTC, so 20:00 on 31 January becomes 01:30 on 1 February. The
        // shift has to carry over into the date and the month.
        const auto shifted = ::istOf("2024-01-31T20:00:00Z");
        QVERIFY(shifted);
        QCOMPARE(shifted->date(), QDate(2024, 2, 1));
        QCOMPARE(shifted->time(), QTime(1, 30));

        const auto spaced = ::istOf("2024-01-31 20:00:00Z");
        QVERIFY(spaced);
        QCOMPARE(*spaced, *shifted);

        QVERIFY(::istOf("2024-05-01"));
        QVERIFY(!::istOf(""));
        QVERIFY(!::istOf("yesterday"));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
