-- A few rows per table of the 1.0.0 schema (vl-1.0.0-schema.sql): the cases
-- the update steps have to carry over. Settings texts are Windows-1251 with
-- CR LF line ends, as the program of that time wrote them.

INSERT INTO DBInfo (Id, CreateDate, MajorVersion, MinorVersion, ReleaseVersion) VALUES (1, '2008-03-01 10:00:00', 1, 0, 0);

INSERT INTO UserVL (Id, Name, Name_mir, PasswordHash, ObjVersion) VALUES (1, 'Пользователь', 'ПОЛЬЗОВАТЕЛЬ', 'Пароль не задан', 1);

INSERT INTO MoneyType (Id, Name, Name_mir, Code, Sign) VALUES (1, 'Рубль', 'РУБЛЬ', 'RUR', 'р.');
INSERT INTO MoneyType (Id, Name, Name_mir, Code, Sign) VALUES (2, 'Доллар', 'ДОЛЛАР', 'USD', '$');
INSERT INTO UnitType (Id, Name, Name_mir, ShortName) VALUES (1, 'Штука', 'ШТУКА', 'шт');

INSERT INTO AccountGroup (Id, Name, Name_Mir) VALUES (1, 'Наличные', 'НАЛИЧНЫЕ');
INSERT INTO OrganizationGroup (Id, Name, Name_Mir) VALUES (1, 'Магазины', 'МАГАЗИНЫ');
-- Top groups A (A1, A2) and B (B1).
INSERT INTO CommGroup (Id, Name, Name_Mir, Parent) VALUES (1, 'A', 'A', NULL);
INSERT INTO CommGroup (Id, Name, Name_Mir, Parent) VALUES (2, 'A1', 'A1', 1);
INSERT INTO CommGroup (Id, Name, Name_Mir, Parent) VALUES (3, 'A2', 'A2', 1);
INSERT INTO CommGroup (Id, Name, Name_Mir, Parent) VALUES (4, 'B', 'B', NULL);
INSERT INTO CommGroup (Id, Name, Name_Mir, Parent) VALUES (5, 'B1', 'B1', 4);

INSERT INTO Organization (Id, Name, Name_mir, Parent) VALUES (1, 'Магазин', 'МАГАЗИН', 1);
INSERT INTO Organization (Id, Name, Name_mir) VALUES (2, 'Банк', 'БАНК');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, UnitType) VALUES (1, 'Зарплата', 'ЗАРПЛАТА', 2, 1);
INSERT INTO Commodity (Id, Name, Name_mir, Parent, UnitType) VALUES (2, 'Хлеб', 'ХЛЕБ', 3, 1);
INSERT INTO Commodity (Id, Name, Name_mir, Parent, UnitType) VALUES (3, 'Книга', 'КНИГА', 5, 1);
INSERT INTO Account (Id, Name, Name_mir, Balance, MoneyType, Parent) VALUES (1, 'Кошелек', 'КОШЕЛЕК', 100, 1, 1);
INSERT INTO Account (Id, Name, Name_mir, Balance, MoneyType, Parent) VALUES (2, 'Карта', 'КАРТА', 200, 1, 1);
INSERT INTO Account (Id, Name, Name_mir, Balance, MoneyType, Parent) VALUES (3, 'Долларовый', 'ДОЛЛАРОВЫЙ', 10, 2, 1);
INSERT INTO CalendarLabel (Id, Name, Name_mir, Color) VALUES (1, 'Важное', 'ВАЖНОЕ', 255);

INSERT INTO MoneyTypeRatePlugin (Id, Name, Name_mir, DllName, UpdateKind) VALUES (1, 'ЦБ РФ', 'ЦБ РФ', 'cbr.dll', 0);
INSERT INTO MoneyTypeRatePlugin (Id, Name, Name_mir, DllName, UpdateKind) VALUES (2, 'Нет файла', 'НЕТ ФАЙЛА', 'missing.dll', 0);
INSERT INTO MoneyTypeRatePlugin (Id, Name, Name_mir, DllName, UpdateKind) VALUES (3, 'Чужой', 'ЧУЖОЙ', '../outside.dll', 0);
INSERT INTO MoneyTypeRate (Id, BuyMoneyType, Rate, RateDate, SellMoneyType) VALUES (1, 2, 30, '2008-03-01', 1);
INSERT INTO AccountTotalByDate (Id, Account, Total, TotalDate) VALUES (1, 1, 100, '2008-03-01');

-- Incomes of the executed plans below (item totals, document totals).
INSERT INTO Income (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (1, 2, 1, 100, '2008-03-01', 1);
INSERT INTO Income (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (2, 2, 1, 3, '2008-03-02', 1);
INSERT INTO Income (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (3, 3, 2, 100, '2008-03-03', 1);
INSERT INTO Income (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (4, 2, 1, 0, '2008-03-04', 1);
INSERT INTO Income (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (5, 2, 1, 20, '2008-03-05', 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, Remarks, TradePlace) VALUES (1, 1, 1, 30, 'Аванс', 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, Remarks, TradePlace) VALUES (2, 1, 1, 30, NULL, 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, Remarks, TradePlace) VALUES (3, 1, 1, 40, NULL, 2);
INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace) VALUES (4, 2, 1, 1, 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace) VALUES (5, 2, 1, 1, 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace) VALUES (6, 2, 1, 1, 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace) VALUES (7, 3, 1, 100, 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace) VALUES (8, 4, 1, 0, 1);
INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace) VALUES (9, 5, 1, 20, 1);

INSERT INTO Expense (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (1, 1, 1, 60, '2008-03-01', 1);
INSERT INTO Expense (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (2, 1, 1, 10, '2008-03-02', 1);
INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace) VALUES (1, 1, 2, 10, 2, 20, 1);
INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace) VALUES (2, 1, 2, 5, 0, 40, 1);
INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace) VALUES (3, 2, 3, 2.5, 4, 10, 1);
INSERT INTO CommPrice (Id, Comm, TradePlace, MoneyType, PriceDate, Ref, Price) VALUES (1, 2, 1, 1, '2008-03-01', 1, 10);

INSERT INTO IncomePlan (Id, Account, MoneyType, Name, Name_mir, Total) VALUES (1, 2, 1, 'Зарплата', 'ЗАРПЛАТА', 50);
INSERT INTO IncomePlan (Id, Account, MoneyType, Name, Name_mir, Total) VALUES (2, 1, 1, 'Премия', 'ПРЕМИЯ', 25);
INSERT INTO IncomePlanItem (Id, IncomePlan, Comm, Total, TradePlace) VALUES (1, 1, 1, 50, 1);
INSERT INTO ExpensePlan (Id, Account, MoneyType, Name, Name_mir, Total) VALUES (1, 1, 1, 'Покупки', 'ПОКУПКИ', 30);
INSERT INTO ExpensePlanItem (Id, ExpensePlan, Comm, Price, Qty, Total, TradePlace) VALUES (1, 1, 2, 15, 2, 30, 1);

-- Transfer 1 names an organization and has a fee of 10 on 30 received;
-- transfer 2 has neither organization nor received amount.
INSERT INTO MoneyTransfer (Id, Amount, Dest, DestAmount, Fee, MoneyType, Organization, Source, TransferDate, UserVL)
  VALUES (1, 40, 2, 30, 10, 1, 2, 1, '2008-03-01', 1);
INSERT INTO MoneyTransfer (Id, Amount, Dest, DestAmount, Fee, MoneyType, Organization, Source, TransferDate, UserVL)
  VALUES (2, 5, 2, 0, 5, 1, NULL, 1, '2008-03-02', 1);
INSERT INTO MoneyExchange (Id, Dest, DestAmount, DestMoneyType, ExchangeDate, Source, SourceAmount, SourceMoneyType, Rate, UserVL)
  VALUES (1, 3, 1, 2, '2008-03-01', 1, 30, 1, 30, 1);

-- Calendar: event 1 and 2 carry the income plans, event 3 the expense plan.
INSERT INTO CalendarEvent (Id, CalendarLabel, StartDate, SubjectType, UserVL) VALUES (1, 1, '2008-03-01 00:00:00', 'Income', 1);
INSERT INTO CalendarEvent (Id, CalendarLabel, StartDate, SubjectType, UserVL) VALUES (2, NULL, '2008-03-01 00:00:00', 'Income', 1);
INSERT INTO CalendarEvent (Id, CalendarLabel, StartDate, SubjectType, UserVL) VALUES (3, NULL, '2008-03-01 00:00:00', 'Expense', 1);
INSERT INTO CalendarNote (Id, CalendarEvent, Subject) VALUES (1, 1, 'Не забыть');
INSERT INTO CalendarIncome (Id, CalendarEvent, IncomePlan) VALUES (1, 1, 1);
INSERT INTO CalendarIncome (Id, CalendarEvent, IncomePlan) VALUES (2, 2, 2);
INSERT INTO CalendarExpense (Id, CalendarEvent, ExpensePlan) VALUES (1, 3, 1);
INSERT INTO CalendarRemind (Id, CalendarEvent, GeneratedDate, Executed) VALUES (1, 1, '2008-03-01', 1);
INSERT INTO CalendarRemind (Id, CalendarEvent, GeneratedDate, Executed) VALUES (2, 1, '2008-03-02', 1);
INSERT INTO CalendarRemind (Id, CalendarEvent, GeneratedDate, Executed) VALUES (3, 2, '2008-03-03', 1);
INSERT INTO CalendarRemind (Id, CalendarEvent, GeneratedDate, Executed) VALUES (4, 2, '2008-03-04', 1);
INSERT INTO CalendarRemind (Id, CalendarEvent, GeneratedDate, Executed) VALUES (5, 3, '2008-03-01', 1);
INSERT INTO CalendarRemind (Id, CalendarEvent, GeneratedDate, Executed) VALUES (6, 3, '2008-03-02', 1);
-- 1: 50 of 30/30/40; 2: 10 of 1/1/1; 3: another money type; 4: a document
-- total of 0; 5: a later plan.
INSERT INTO CalendarIncomeExecute (Id, CalendarRemind, Income, PlanMoneyType, PlanTotal) VALUES (1, 1, 1, 1, 50);
INSERT INTO CalendarIncomeExecute (Id, CalendarRemind, Income, PlanMoneyType, PlanTotal) VALUES (2, 2, 2, 1, 10);
INSERT INTO CalendarIncomeExecute (Id, CalendarRemind, Income, PlanMoneyType, PlanTotal) VALUES (3, 3, 3, 1, 70);
INSERT INTO CalendarIncomeExecute (Id, CalendarRemind, Income, PlanMoneyType, PlanTotal) VALUES (4, 4, 4, 1, 5);
INSERT INTO CalendarIncomeExecute (Id, CalendarRemind, Income, PlanMoneyType, PlanTotal) VALUES (5, 4, 5, 1, 25);
-- 1: 30 of 20/40 whose last line has no quantity; 2: 9 of one line of 4 pieces.
INSERT INTO CalendarExpenseExecute (Id, CalendarRemind, Expense, PlanMoneyType, PlanTotal) VALUES (1, 5, 1, 1, 30);
INSERT INTO CalendarExpenseExecute (Id, CalendarRemind, Expense, PlanMoneyType, PlanTotal) VALUES (2, 6, 2, 1, 9);

-- Default settings: set 1 of the user with an income account, set 2 without.
INSERT INTO DefaultSettings (Id, UserId, ObjVersion) VALUES (1, 1, 1);
INSERT INTO DefaultSettings (Id, UserId, ObjVersion) VALUES (2, NULL, 1);
INSERT INTO DefaultSettingsItem (Id, Name, DefaultSettings, Data) VALUES (1, 'MoneyExchange', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Account>1</Account>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO DefaultSettingsItem (Id, Name, DefaultSettings, Data) VALUES (2, 'MoneyTransfer', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Organization>2</Organization>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Remarks>Перевод на карту</Remarks>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO DefaultSettingsItem (Id, Name, DefaultSettings, Data) VALUES (3, 'Income', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Account>2</Account>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Remarks>Зарплата</Remarks>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO DefaultSettingsItem (Id, Name, DefaultSettings, Data) VALUES (4, 'TransactionColor', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'  <IncomeColor>255</IncomeColor>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO DefaultSettingsItem (Id, Name, DefaultSettings, Data) VALUES (5, 'MoneyExchange', 2,
  '<Object>');

-- User settings: commodity-group filters of report dialogs (1.0.2), column
-- settings with escaped documents inside values (1.1.4).
INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (1, 'IncomeExpenseByCommReportDlg', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<CommGroups>2;3;4</CommGroups>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Title>Доходы и расходы по статьям</Title>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (2, 'IncomeExpenseByOrganizationReportDlg', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<CommGroups>1;2</CommGroups>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Title>По организациям</Title>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (3, 'IncomeExpenseByUserVLReportDlg', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<CommGroups>2;3;5</CommGroups>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Title>По пользователям</Title>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (4, 'IncomeExpenseDynamicsReportDlg', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<CommGroups></CommGroups>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Title>Динамика</Title>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (5, 'CommodityListDlg', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<CommGroups>2;3;4</CommGroups>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Title>Чужой диалог</Title>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Filter>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (6, 'ExpenseList', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Grid>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Value>&lt;?xml version=&quot;1.0&quot; encoding=&quot;iso-8859-1&quot;?&gt;'||ASCII_CHAR(13)||ASCII_CHAR(10)||'&lt;Object&gt;&lt;Width&gt;100&lt;/Width&gt;&amp;&lt;/Object&gt;'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Value>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Grid>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Tree>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Value>&lt;?xml version=&quot;1.0&quot; encoding=&quot;iso-8859-1&quot;?&gt;'||ASCII_CHAR(13)||ASCII_CHAR(10)||'&lt;Object&gt;&lt;Caption&gt;Сумма&lt;/Caption&gt;&lt;/Object&gt;'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Value>'||'X'||'</Tree>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));
INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (7, 'IncomeList', 1,
  '<?xml version="1.0" encoding="iso-8859-1"?>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Object>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'<Width>Ширина</Width>'||ASCII_CHAR(13)||ASCII_CHAR(10)||'</Object>'||ASCII_CHAR(13)||ASCII_CHAR(10));

-- Every generator above the ids of its table.
SET GENERATOR Account TO 100;
SET GENERATOR AccountGroup TO 100;
SET GENERATOR AccountTotalByDate TO 100;
SET GENERATOR CalendarEvent TO 100;
SET GENERATOR CalendarExpense TO 100;
SET GENERATOR CalendarExpenseExecute TO 100;
SET GENERATOR CalendarIncome TO 100;
SET GENERATOR CalendarIncomeExecute TO 100;
SET GENERATOR CalendarLabel TO 100;
SET GENERATOR CalendarNote TO 100;
SET GENERATOR CalendarRemind TO 100;
SET GENERATOR CommGroup TO 100;
SET GENERATOR Commodity TO 100;
SET GENERATOR CommPrice TO 100;
SET GENERATOR DBInfo TO 100;
SET GENERATOR DefaultSettings TO 100;
SET GENERATOR DefaultSettingsItem TO 100;
SET GENERATOR Expense TO 100;
SET GENERATOR ExpenseItem TO 100;
SET GENERATOR ExpensePlan TO 100;
SET GENERATOR ExpensePlanItem TO 100;
SET GENERATOR Income TO 100;
SET GENERATOR IncomeItem TO 100;
SET GENERATOR IncomePlan TO 100;
SET GENERATOR IncomePlanItem TO 100;
SET GENERATOR MoneyExchange TO 100;
SET GENERATOR MoneyTransfer TO 100;
SET GENERATOR MoneyType TO 100;
SET GENERATOR MoneyTypeRate TO 100;
SET GENERATOR MoneyTypeRatePlugin TO 100;
SET GENERATOR Organization TO 100;
SET GENERATOR OrganizationGroup TO 100;
SET GENERATOR UnitType TO 100;
SET GENERATOR UserVL TO 100;
SET GENERATOR UserSettings TO 100;
