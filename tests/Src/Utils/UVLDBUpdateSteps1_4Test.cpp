// The update steps from 1.4.0 on, on the oldest released database walked up
// to the step before the one under test, checked on its rows and metadata.
#include "OldSchemaStorage.h"

#include <gtest/gtest.h>

static void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

class DBUpdateStepsLater : public TOldSchemaStorageTest {
protected:
  QString Text(const QString &sql, const TVariantDynArray &params = {}) {
    return Value(sql, params).AsString();
  }

  // Each foreign key of a table on a column as "update rule|delete rule".
  QString Rules(const QString &table, const QString &column) {
    return Rows(QStringLiteral("SELECT TRIM(r.RDB$UPDATE_RULE), "
                               "TRIM(r.RDB$DELETE_RULE) FROM "
                               "RDB$RELATION_CONSTRAINTS c INNER JOIN "
                               "RDB$REF_CONSTRAINTS r ON "
                               "c.RDB$CONSTRAINT_NAME = r.RDB$CONSTRAINT_NAME "
                               "INNER JOIN RDB$INDEX_SEGMENTS s ON "
                               "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE "
                               "c.RDB$RELATION_NAME = UPPER(:t) AND "
                               "s.RDB$FIELD_NAME = UPPER(:c)"),
                {table, column})
        .join(QLatin1Char(','));
  }
  QString ForeignKeyIndex(const QString &table, const QString &column) {
    return Text(
        QStringLiteral(
            "SELECT TRIM(c.RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS c "
            "INNER JOIN "
            "RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE "
            "c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND c.RDB$RELATION_NAME = "
            "UPPER(:t) AND "
            "s.RDB$FIELD_NAME = UPPER(:c)"),
        {table, column});
  }
};

TEST_F(DBUpdateStepsLater,
       IncomeLinesTakeQuantityPriceAndEveryLineItsPosition) {
  WalkTo(1, 4, 3);
  // An income whose lines were entered in the order of ids 7, 3, 5 of the
  // Part's case.
  Exec(QStringLiteral("INSERT INTO Income (Id, Account, MoneyType, Total, "
                      "TransferDate, UserVL) VALUES (50, 2, 1, 6, "
                      "'2008-04-01', 1)"));
  for (int id : {207, 203, 205})
    Exec(QStringLiteral("INSERT INTO IncomeItem (Id, Income, Comm, Total, "
                        "TradePlace) VALUES (:i, 50, 1, 2, 1)"),
         {id});

  WalkTo(1, 4, 4);
  EXPECT_FALSE(IsNotNull(QStringLiteral("IncomeItem"), QStringLiteral("Qty")));
  WalkTo(1, 4, 5);
  for (const char *table :
       {"IncomeItem", "IncomePlanItem", "CalendarIncomeExecuteItem"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(IsNotNull(QLatin1String(table), QStringLiteral("Qty")));
    EXPECT_FALSE(IsNotNull(QLatin1String(table), QStringLiteral("Price")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Qty <> 1 OR "
                                  "Price IS DISTINCT FROM Total")
                       .arg(QLatin1String(table))),
              QStringList{"0"});
  }
  EXPECT_EQ(
      Rows(QStringLiteral("SELECT Qty, Price FROM IncomeItem WHERE Id = 3")),
      QStringList{"1|40"});

  WalkTo(1, 4, 6);
  EXPECT_FALSE(IsNotNull(QStringLiteral("ExpenseItem"), QStringLiteral("Idx")));
  WalkTo(1, 4, 7);
  EXPECT_EQ(Errors, QStringList());
  for (const char *table :
       {"IncomeItem", "ExpenseItem", "IncomePlanItem", "ExpensePlanItem",
        "CalendarIncomeExecuteItem", "CalendarExpenseExecuteItem"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(IsNotNull(QLatin1String(table), QStringLiteral("Idx")));
  }
  EXPECT_EQ(Rows(QStringLiteral("SELECT Id, Idx FROM IncomeItem WHERE Income "
                                "IN (1, 2, 50) ORDER BY Income, Id")),
            (QStringList{"1|1", "2|2", "3|3", "4|1", "5|2", "6|3", "203|1",
                         "205|2", "207|3"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT Id, Idx FROM ExpenseItem ORDER BY Id")),
            (QStringList{"1|1", "2|2", "3|1"}));
}

TEST_F(DBUpdateStepsLater, RatesOfOnePairMayRepeatOnADayAfter1_4_1) {
  WalkTo(1, 4, 1);
  const QString insert = QStringLiteral(
      "INSERT INTO MoneyTypeRate (Id, BuyMoneyType, Rate, RateDate, "
      "SellMoneyType) VALUES (:i, 1, :r, '2008-05-01', 2)");
  Exec(insert, {201, 0.5});
  EXPECT_NO_THROW(Exec(insert, {202, 0.25}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT COALESCE(RDB$UNIQUE_FLAG, 0), "
                                "RDB$INDEX_TYPE FROM RDB$INDICES WHERE "
                                "RDB$INDEX_NAME = 'UNQ_MONEYTYPERATE'")),
            QStringList{"0|1"});
}

TEST_F(DBUpdateStepsLater, RemarksRecalculationAndStoredReportGroupsArrive) {
  WalkTo(1, 4, 10);
  EXPECT_EQ(Errors, QStringList());
  EXPECT_TRUE(
      ColumnExists(QStringLiteral("Commodity"), QStringLiteral("Remarks")));
  EXPECT_TRUE(ColumnExists(QStringLiteral("BudgetConstraint"),
                           QStringLiteral("Remarks")));
  EXPECT_TRUE(
      ColumnExists(QStringLiteral("StoredReport"), QStringLiteral("Parent")));
  for (const char *table : {"UnitType", "Commodity"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(IsNotNull(QLatin1String(table), QStringLiteral("RecalcAttr")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT RecalcAttr FROM %1")
                       .arg(QLatin1String(table))),
              QStringList{"0"});
  }
  // The group of a stored report goes with its parent group.
  Exec(QStringLiteral("INSERT INTO StoredReportGroup (Id, Name, Name_Mir, "
                      "Parent) VALUES (1, 'Год', 'ГОД', NULL)"));
  Exec(QStringLiteral("INSERT INTO StoredReportGroup (Id, Name, Name_Mir, "
                      "Parent) VALUES (2, 'Месяц', 'МЕСЯЦ', 1)"));
  Exec(QStringLiteral("DELETE FROM StoredReportGroup WHERE Id = 1"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM StoredReportGroup")),
            QStringList{"0"});
  for (const char *table : {"MoneyTransferPlan", "CalendarMoneyTransfer",
                            "CalendarMoneyTransferExecute"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1")
                       .arg(QLatin1String(table))),
              QStringList{"0"});
  }
}

TEST_F(DBUpdateStepsLater, ForeignKeysCascadeOnUpdateAndKeepTheirDeleteRule) {
  WalkTo(1, 4, 10);
  // Rules the oldest schema lacks: SET NULL, and a key already cascading on
  // update.
  Exec(QStringLiteral("CREATE TABLE FkProbe (Id INTEGER NOT NULL PRIMARY KEY, "
                      "A INTEGER REFERENCES Account (Id) ON "
                      "DELETE SET NULL, B INTEGER REFERENCES Account (Id) ON "
                      "UPDATE CASCADE ON DELETE CASCADE)"));
  // Firebird 3 stores a rule left unstated as RESTRICT.
  EXPECT_EQ(Rules(QStringLiteral("IncomeItem"), QStringLiteral("Income")),
            QStringLiteral("RESTRICT|RESTRICT"));
  const QString untouchedIndex =
      ForeignKeyIndex(QStringLiteral("FkProbe"), QStringLiteral("B"));
  const QString keyCount =
      Text(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS"));

  WalkTo(1, 4, 11);
  EXPECT_EQ(Errors, QStringList());
  EXPECT_EQ(Rules(QStringLiteral("IncomeItem"), QStringLiteral("Income")),
            QStringLiteral("CASCADE|NO ACTION"));
  EXPECT_EQ(
      Rules(QStringLiteral("CalendarRemind"), QStringLiteral("CalendarEvent")),
      QStringLiteral("CASCADE|CASCADE"));
  EXPECT_EQ(Rules(QStringLiteral("FkProbe"), QStringLiteral("A")),
            QStringLiteral("CASCADE|SET NULL"));
  EXPECT_EQ(Rules(QStringLiteral("FkProbe"), QStringLiteral("B")),
            QStringLiteral("CASCADE|CASCADE"));
  EXPECT_EQ(ForeignKeyIndex(QStringLiteral("FkProbe"), QStringLiteral("B")),
            untouchedIndex);
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS")),
            keyCount);
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS "
                                "WHERE RDB$UPDATE_RULE <> 'CASCADE'")),
            QStringLiteral("0"));
  // The old names stay.
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                "WHERE RDB$CONSTRAINT_NAME = "
                                "'FK_STORED_REPORT_PARENT'")),
            QStringLiteral("1"));
  // An income's new id reaches its lines.
  Exec(QStringLiteral("UPDATE Income SET Id = 60 WHERE Id = 1"));
  EXPECT_EQ(
      Rows(QStringLiteral("SELECT COUNT(*) FROM IncomeItem WHERE Income = 60")),
      QStringList{"3"});
}

} // namespace
