-- Velmora database schema, version 1.5.9.
--
-- This is the schema a database has after every update step up to 1.5.9 ran on
-- it: the template "vl.fbk" is built from this file (see VlTemplate.cmake), and
-- a database upgraded step by step must end with the same tables, columns,
-- indexes and sequence.
--
-- Conventions of the file (the tests read it back, keep them):
--   * one statement per block, ended by ";";
--   * inside CREATE TABLE one column or constraint per line, the column name
--     first, then its type;
--   * the database default character set is WIN1251, so VARCHAR columns carry
--     no character set of their own.
--
-- Types: ids are INTEGER, id lists and texts of unlimited length BLOB SUB_TYPE 0
-- (Windows-1251 bytes), amounts DOUBLE PRECISION, Booleans and enumerations
-- INTEGER, dates DATE, date-times TIMESTAMP, times of day TIME.
-- Every foreign key cascades on update and names its delete rule (NO ACTION
-- or CASCADE); Name_mir columns hold UPPER(Name).
-- Columns that an update step appended to an older table stand after the
-- table's first columns, in the order the steps added them.

-- One sequence gives the ids of every table.
CREATE SEQUENCE IdGen;

-- ---------------------------------------------------------------------------
-- Database information: exactly one row.

CREATE TABLE DBInfo (
  Id INTEGER NOT NULL PRIMARY KEY,
  CreateDate TIMESTAMP,
  MajorVersion INTEGER,
  MinorVersion INTEGER,
  ReleaseVersion INTEGER,
  LastUpdated TIMESTAMP
);

-- ---------------------------------------------------------------------------
-- Users, user settings and default settings.

CREATE TABLE UserVL (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(32) NOT NULL,
  Name_mir VARCHAR(32),
  PasswordHash BLOB SUB_TYPE 0 SEGMENT SIZE 8192,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX UserVL_Name ON UserVL (Name_mir);

-- Settings rows keep their user: no update step makes them go with him, and
-- a new database must behave as an upgraded one.
CREATE TABLE UserSettings (
  Id INTEGER NOT NULL PRIMARY KEY,
  Data BLOB SUB_TYPE 0 SEGMENT SIZE 8192,
  SettingsKey VARCHAR(128),
  UserId INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

CREATE TABLE UserSettingsCode (
  Id INTEGER NOT NULL PRIMARY KEY,
  UserSettings INTEGER NOT NULL REFERENCES UserSettings (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  RegCode INTEGER NOT NULL
);
CREATE UNIQUE INDEX UNQ_USER_SETTINGS_CODE ON UserSettingsCode (RegCode, UserSettings);

CREATE TABLE DefaultSettings (
  Id INTEGER NOT NULL PRIMARY KEY,
  UserId INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER
);

CREATE TABLE DefaultSettingsItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  Data BLOB SUB_TYPE 0 SEGMENT SIZE 8192,
  Name VARCHAR(64),
  DefaultSettings INTEGER NOT NULL REFERENCES DefaultSettings (Id) ON UPDATE CASCADE ON DELETE CASCADE
);

-- ---------------------------------------------------------------------------
-- Reference books: groups, money types, units, organizations, commodities,
-- accounts, calendar labels, rate sources.

CREATE TABLE AccountGroup (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Parent INTEGER REFERENCES AccountGroup (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  Name_Mir VARCHAR(64)
);
CREATE UNIQUE INDEX AccountGroup_Name ON AccountGroup (Name_Mir, Parent);

CREATE TABLE CommGroup (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Parent INTEGER REFERENCES CommGroup (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  Name_Mir VARCHAR(64)
);
CREATE UNIQUE INDEX CommGroup_Name ON CommGroup (Name_Mir, Parent);

CREATE TABLE OrganizationGroup (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Parent INTEGER REFERENCES OrganizationGroup (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  Name_Mir VARCHAR(64)
);
CREATE UNIQUE INDEX OrganizationGroup_Name ON OrganizationGroup (Name_Mir, Parent);

CREATE TABLE MoneyType (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(32) NOT NULL,
  Name_mir VARCHAR(32),
  Code VARCHAR(16),
  Sign VARCHAR(16),
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX MoneyType_Name ON MoneyType (Name_mir);

CREATE TABLE UnitType (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(32) NOT NULL,
  Name_mir VARCHAR(32),
  ShortName VARCHAR(8),
  ObjVersion INTEGER,
  RecalcAttr INTEGER NOT NULL
);
CREATE UNIQUE INDEX UnitType_Name ON UnitType (Name_mir);

CREATE TABLE Organization (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Address VARCHAR(1024),
  Email VARCHAR(64),
  ExchangeFee DOUBLE PRECISION,
  Fax VARCHAR(128),
  FullName VARCHAR(128),
  Parent INTEGER REFERENCES OrganizationGroup (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Phone VARCHAR(128),
  Remarks VARCHAR(4096),
  Url VARCHAR(256),
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX Organization_Name ON Organization (Name_mir);

CREATE TABLE Commodity (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  DefaultMoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  DefaultPrice DOUBLE PRECISION,
  DefaultQty DOUBLE PRECISION,
  DefaultTradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Parent INTEGER REFERENCES CommGroup (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  UnitType INTEGER REFERENCES UnitType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  Remarks VARCHAR(512),
  RecalcAttr INTEGER NOT NULL
);
CREATE UNIQUE INDEX Commodity_Name ON Commodity (Name_mir);

CREATE TABLE Account (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Name_mir VARCHAR(64),
  Balance DOUBLE PRECISION,
  LastCorrectBalComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  LastCorrectBalOrg INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  MoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Notes VARCHAR(64),
  Parent INTEGER REFERENCES AccountGroup (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  TotalInvalidDate DATE,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX Account_Name ON Account (Name_mir);

CREATE TABLE CalendarLabel (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Color INTEGER,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX CalendarLabel_Name ON CalendarLabel (Name_mir);

CREATE TABLE MoneyTypeRateSource (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Code VARCHAR(8) NOT NULL,
  LastUpdated DATE,
  UpdateKind INTEGER NOT NULL,
  UpdateInterval INTEGER,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX MoneyTypeRateSource_Name ON MoneyTypeRateSource (Name);
CREATE UNIQUE INDEX MoneyTypeRateSource_Code ON MoneyTypeRateSource (Code);

-- ---------------------------------------------------------------------------
-- Exchange rates (stored with BuyMoneyType < SellMoneyType) and the
-- per-date account totals (derived data, without ids).

CREATE TABLE MoneyTypeRate (
  Id INTEGER NOT NULL PRIMARY KEY,
  BuyMoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Rate DOUBLE PRECISION,
  RateDate DATE,
  SellMoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER
);
-- Keeps the name of the unique constraint it replaced, but is not unique.
CREATE DESCENDING INDEX UNQ_MONEYTYPERATE ON MoneyTypeRate (BuyMoneyType, SellMoneyType, RateDate);

CREATE TABLE AccountTotalByDate (
  Account INTEGER NOT NULL REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Total DOUBLE PRECISION,
  TotalDate DATE NOT NULL
);

-- ---------------------------------------------------------------------------
-- Incomes and expenses with their lines.

CREATE TABLE Income (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CommonTradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  MoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Total DOUBLE PRECISION,
  TotalItems DOUBLE PRECISION,
  TransferDate DATE,
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  Remarks VARCHAR(512)
);
CREATE INDEX Income_TransferDate ON Income (TransferDate);

CREATE TABLE IncomeItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  Income INTEGER NOT NULL REFERENCES Income (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Comm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Total DOUBLE PRECISION,
  Remarks VARCHAR(4096),
  TradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  TransferDate DATE,
  Qty DOUBLE PRECISION NOT NULL,
  Price DOUBLE PRECISION,
  Idx INTEGER NOT NULL
);
CREATE UNIQUE DESCENDING INDEX INCOME_ITEM_LAST_PRICE ON IncomeItem (Comm, TradePlace, TransferDate, Id);

CREATE TABLE Expense (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CommonTradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Disc DOUBLE PRECISION,
  DiscInPrice INTEGER,
  DiscPercent DOUBLE PRECISION,
  DiscType INTEGER,
  MoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Total DOUBLE PRECISION,
  TotalItems DOUBLE PRECISION,
  TransferDate DATE,
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  Remarks VARCHAR(512)
);
CREATE INDEX Expense_TransferDate ON Expense (TransferDate);

CREATE TABLE ExpenseItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  Expense INTEGER NOT NULL REFERENCES Expense (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Comm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Price DOUBLE PRECISION,
  Qty DOUBLE PRECISION,
  Total DOUBLE PRECISION,
  Remarks VARCHAR(4096),
  TradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  TransferDate DATE,
  Disc DOUBLE PRECISION,
  Idx INTEGER NOT NULL
);
CREATE UNIQUE DESCENDING INDEX EXPENSE_ITEM_LAST_PRICE ON ExpenseItem (Comm, TradePlace, TransferDate, Id);

-- Last known price per commodity, trade place and money type (a cache rebuilt
-- from the lines). The table has no key and no unique index: nothing may rely
-- on one row per triple.
CREATE TABLE CommPrice (
  Comm INTEGER NOT NULL REFERENCES Commodity (Id) ON DELETE CASCADE ON UPDATE CASCADE,
  TradePlace INTEGER NOT NULL REFERENCES Organization (Id) ON DELETE CASCADE ON UPDATE CASCADE,
  MoneyType INTEGER NOT NULL REFERENCES MoneyType (Id) ON DELETE CASCADE ON UPDATE CASCADE,
  PriceDate DATE NOT NULL,
  Ref INTEGER NOT NULL,
  Price DOUBLE PRECISION NOT NULL
);

-- ---------------------------------------------------------------------------
-- Income and expense plans (templates) with their lines.

CREATE TABLE IncomePlan (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CommonTradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  MoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Total DOUBLE PRECISION,
  UpdatePrices INTEGER,
  ObjVersion INTEGER
);
CREATE INDEX IncomePlan_Name ON IncomePlan (Name_Mir);

CREATE TABLE IncomePlanItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  IncomePlan INTEGER NOT NULL REFERENCES IncomePlan (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Comm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Total DOUBLE PRECISION,
  Remarks VARCHAR(128),
  TradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Qty DOUBLE PRECISION NOT NULL,
  Price DOUBLE PRECISION,
  Idx INTEGER NOT NULL
);

CREATE TABLE ExpensePlan (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CommonTradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  MoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Total DOUBLE PRECISION,
  UpdatePrices INTEGER,
  ObjVersion INTEGER
);
CREATE INDEX ExpensePlan_Name ON ExpensePlan (Name_Mir);

CREATE TABLE ExpensePlanItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  ExpensePlan INTEGER NOT NULL REFERENCES ExpensePlan (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Comm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Price DOUBLE PRECISION,
  Qty DOUBLE PRECISION,
  Total DOUBLE PRECISION,
  Remarks VARCHAR(128),
  TradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Idx INTEGER NOT NULL
);

-- ---------------------------------------------------------------------------
-- Money transfers, transfer plans and money exchanges.

CREATE TABLE MoneyTransfer (
  Id INTEGER NOT NULL PRIMARY KEY,
  Amount DOUBLE PRECISION,
  CalcField INTEGER,
  Dest INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  DestAmount DOUBLE PRECISION,
  Fee DOUBLE PRECISION,
  FeeComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  FeePercent DOUBLE PRECISION,
  FeeType INTEGER,
  MoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Organization INTEGER NOT NULL REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Source INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Remarks VARCHAR(512),
  TransferDate DATE,
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  FeeDestPercent DOUBLE PRECISION,
  Comm INTEGER NOT NULL REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);
CREATE INDEX MoneyTransfer_TransferDate ON MoneyTransfer (TransferDate);

CREATE TABLE MoneyTransferPlan (
  Id INTEGER NOT NULL PRIMARY KEY,
  Amount DOUBLE PRECISION NOT NULL,
  CalcField INTEGER,
  Comm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Dest INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  DestAmount DOUBLE PRECISION NOT NULL,
  Fee DOUBLE PRECISION,
  FeeComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  FeeDestPercent DOUBLE PRECISION,
  FeePercent DOUBLE PRECISION,
  FeeType INTEGER,
  MoneyType INTEGER NOT NULL REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Organization INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Source INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  ObjVersion INTEGER
);

CREATE TABLE MoneyExchange (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalcField INTEGER,
  Dest INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  DestAmount DOUBLE PRECISION,
  DestMoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ExchangeDate DATE,
  Fee DOUBLE PRECISION,
  FeeComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  FeePercent DOUBLE PRECISION,
  FeeType INTEGER,
  Source INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  SourceAmount DOUBLE PRECISION,
  SourceMoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  TradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Rate DOUBLE PRECISION,
  Remarks VARCHAR(512),
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  Comm INTEGER NOT NULL REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);
CREATE INDEX MoneyExchange_ExchangeDate ON MoneyExchange (ExchangeDate);

-- ---------------------------------------------------------------------------
-- Borrowings and lendings with their payments.

CREATE TABLE Borrowing (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER NOT NULL REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  AutoBuildPayments INTEGER NOT NULL,
  Balance DOUBLE PRECISION NOT NULL,
  CloseDate DATE,
  Comm INTEGER NOT NULL REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CreditDate DATE NOT NULL,
  CreditSum DOUBLE PRECISION NOT NULL,
  InterestRate DOUBLE PRECISION,
  InterestType INTEGER,
  MoneyType INTEGER NOT NULL REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Organization INTEGER NOT NULL REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PaymentBaseSum DOUBLE PRECISION,
  PaymentCount INTEGER,
  PaymentsState INTEGER NOT NULL,
  Periodicity INTEGER NOT NULL,
  PeriodicityDays INTEGER,
  Remarks VARCHAR(512),
  UserVL INTEGER NOT NULL REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  IsClosed INTEGER NOT NULL,
  InterestBase INTEGER NOT NULL,
  LockAutoCalcPayment INTEGER NOT NULL
);
CREATE UNIQUE INDEX Borrowing_NAME ON Borrowing (Name_mir);
CREATE INDEX Borrowing_BALANCE ON Borrowing (Balance);
CREATE INDEX Borrowing_IsClosed ON Borrowing (IsClosed);

CREATE TABLE Lending (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER NOT NULL REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  AutoBuildPayments INTEGER NOT NULL,
  Balance DOUBLE PRECISION NOT NULL,
  CloseDate DATE,
  Comm INTEGER NOT NULL REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CreditDate DATE NOT NULL,
  CreditSum DOUBLE PRECISION NOT NULL,
  InterestRate DOUBLE PRECISION,
  InterestType INTEGER,
  MoneyType INTEGER NOT NULL REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Organization INTEGER NOT NULL REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PaymentBaseSum DOUBLE PRECISION,
  PaymentCount INTEGER,
  PaymentsState INTEGER NOT NULL,
  Periodicity INTEGER NOT NULL,
  PeriodicityDays INTEGER,
  Remarks VARCHAR(512),
  UserVL INTEGER NOT NULL REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER,
  IsClosed INTEGER NOT NULL,
  InterestBase INTEGER NOT NULL,
  LockAutoCalcPayment INTEGER NOT NULL
);
CREATE UNIQUE INDEX Lending_NAME ON Lending (Name_mir);
CREATE INDEX Lending_BALANCE ON Lending (Balance);
CREATE INDEX Lending_IsClosed ON Lending (IsClosed);

CREATE TABLE BorrowingPayment (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CalendarLabel INTEGER REFERENCES CalendarLabel (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Credit INTEGER NOT NULL REFERENCES Borrowing (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Generated INTEGER NOT NULL,
  HiddenInCalendar INTEGER NOT NULL,
  Indx INTEGER NOT NULL,
  Interest DOUBLE PRECISION,
  InterestComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PaymentDate DATE NOT NULL,
  Principal DOUBLE PRECISION,
  PrincipalComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Remarks VARCHAR(512),
  Status INTEGER NOT NULL,
  TotalPaid DOUBLE PRECISION,
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PaymentType INTEGER NOT NULL,
  Increase DOUBLE PRECISION,
  IncreaseComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

CREATE TABLE LendingPayment (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  CalendarLabel INTEGER REFERENCES CalendarLabel (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Credit INTEGER NOT NULL REFERENCES Lending (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Generated INTEGER NOT NULL,
  HiddenInCalendar INTEGER NOT NULL,
  Indx INTEGER NOT NULL,
  Interest DOUBLE PRECISION,
  InterestComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PaymentDate DATE NOT NULL,
  Principal DOUBLE PRECISION,
  PrincipalComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Remarks VARCHAR(512),
  Status INTEGER NOT NULL,
  TotalPaid DOUBLE PRECISION,
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PaymentType INTEGER NOT NULL,
  Increase DOUBLE PRECISION,
  IncreaseComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

-- ---------------------------------------------------------------------------
-- Calendar: events, their subjects, reminders and execution records.
-- An event takes its subject rows and reminders with it; a reminder its
-- execution records; an execution record its lines.

CREATE TABLE CalendarEvent (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarLabel INTEGER REFERENCES CalendarLabel (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  EndDate TIMESTAMP,
  Periodicity INTEGER,
  PeriodicityDays INTEGER,
  Remarks VARCHAR(512),
  RemindTime TIME,
  StartDate TIMESTAMP,
  SubjectType VARCHAR(32),
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER
);

CREATE TABLE CalendarRemind (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  CalendarLabel INTEGER REFERENCES CalendarLabel (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  DelayedDate DATE,
  DelayedTime TIME,
  Deleted INTEGER,
  Executed INTEGER,
  GeneratedDate DATE,
  Remarks VARCHAR(512),
  UserVL INTEGER REFERENCES UserVL (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ObjVersion INTEGER
);

CREATE TABLE CalendarNote (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Subject VARCHAR(128)
);

CREATE TABLE CalendarIncome (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  IncomePlan INTEGER NOT NULL REFERENCES IncomePlan (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

CREATE TABLE CalendarExpense (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  ExpensePlan INTEGER NOT NULL REFERENCES ExpensePlan (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

CREATE TABLE CalendarMoneyTransfer (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  MoneyTransferPlan INTEGER NOT NULL REFERENCES MoneyTransferPlan (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

CREATE TABLE CalendarIncomeExecute (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarRemind INTEGER NOT NULL REFERENCES CalendarRemind (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Income INTEGER REFERENCES Income (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  PlanMoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PlanTotal DOUBLE PRECISION,
  PlanAccount INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

CREATE TABLE CalendarIncomeExecuteItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  IncomeExecute INTEGER NOT NULL REFERENCES CalendarIncomeExecute (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Comm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Total DOUBLE PRECISION,
  TradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Remarks VARCHAR(128),
  Qty DOUBLE PRECISION NOT NULL,
  Price DOUBLE PRECISION,
  Idx INTEGER NOT NULL
);

CREATE TABLE CalendarExpenseExecute (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarRemind INTEGER NOT NULL REFERENCES CalendarRemind (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Expense INTEGER REFERENCES Expense (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  PlanMoneyType INTEGER REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PlanTotal DOUBLE PRECISION,
  PlanAccount INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

CREATE TABLE CalendarExpenseExecuteItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  ExpenseExecute INTEGER NOT NULL REFERENCES CalendarExpenseExecute (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Comm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Qty DOUBLE PRECISION,
  Price DOUBLE PRECISION,
  Total DOUBLE PRECISION,
  TradePlace INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Remarks VARCHAR(128),
  Idx INTEGER NOT NULL
);

CREATE TABLE CalendarMoneyTransferExecute (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarRemind INTEGER NOT NULL REFERENCES CalendarRemind (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  MoneyTransfer INTEGER REFERENCES MoneyTransfer (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  PlanAmount DOUBLE PRECISION NOT NULL,
  PlanComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PlanDest INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PlanDestAmount DOUBLE PRECISION NOT NULL,
  PlanFeeComm INTEGER REFERENCES Commodity (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PlanMoneyType INTEGER NOT NULL REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PlanOrganization INTEGER REFERENCES Organization (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  PlanSource INTEGER REFERENCES Account (Id) ON UPDATE CASCADE ON DELETE NO ACTION
);

-- ---------------------------------------------------------------------------
-- Budgets. Nodes and node items leave with their parent node.

CREATE TABLE Budget (
  Id INTEGER NOT NULL PRIMARY KEY,
  Accounts BLOB SUB_TYPE 0 SEGMENT SIZE 8192,
  AnchorDate DATE,
  EndDate DATE,
  IncludeExchangeFee INTEGER NOT NULL,
  IncludeTransferFee INTEGER NOT NULL,
  MoneyType INTEGER NOT NULL REFERENCES MoneyType (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Organizations BLOB SUB_TYPE 0 SEGMENT SIZE 8192,
  PeriodType INTEGER NOT NULL,
  PeriodicityDays INTEGER,
  UsersVL BLOB SUB_TYPE 0 SEGMENT SIZE 8192,
  ObjVersion INTEGER,
  IncludeExchanges INTEGER NOT NULL,
  IncludeExpenses INTEGER NOT NULL,
  IncludeIncome INTEGER NOT NULL,
  IncludeTransfers INTEGER NOT NULL,
  IncludeCreditPrincipal INTEGER NOT NULL,
  IncludeCreditInterest INTEGER NOT NULL
);
CREATE UNIQUE INDEX UNQ_BUDGET ON Budget (Name_mir, PeriodType, PeriodicityDays);
CREATE INDEX BUDGET_IDX_END_DATE ON Budget (EndDate);

CREATE TABLE BudgetNode (
  Id INTEGER NOT NULL PRIMARY KEY,
  Budget INTEGER NOT NULL REFERENCES Budget (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  IsIncome INTEGER NOT NULL,
  Parent INTEGER REFERENCES BudgetNode (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128)
);
CREATE UNIQUE INDEX UNQ_BUDGET_NODE ON BudgetNode (Budget, IsIncome, Name_mir);

-- Item and Target hold a commodity, group or node id as text; "-12345" is the
-- group "all".
CREATE TABLE BudgetNodeItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  Budget INTEGER NOT NULL REFERENCES Budget (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  IsIncome INTEGER NOT NULL,
  Parent INTEGER REFERENCES BudgetNode (Id) ON UPDATE CASCADE ON DELETE CASCADE,
  Deleted INTEGER NOT NULL,
  Item VARCHAR(64),
  ItemType INTEGER NOT NULL
);
CREATE UNIQUE INDEX UNQ_BUDGET_NODE_ITEM ON BudgetNodeItem (Budget, IsIncome, ItemType, Item);
CREATE INDEX BUDGET_NODE_ITEM_ITEM ON BudgetNodeItem (Item, ItemType);

CREATE TABLE BudgetConstraint (
  Id INTEGER NOT NULL PRIMARY KEY,
  Budget INTEGER NOT NULL REFERENCES Budget (Id) ON UPDATE CASCADE ON DELETE NO ACTION,
  ConstraintCalendar INTEGER NOT NULL,
  ConstraintType INTEGER NOT NULL,
  IsIncome INTEGER NOT NULL,
  Target VARCHAR(64),
  TargetType INTEGER NOT NULL,
  ConstrValue DOUBLE PRECISION NOT NULL,
  Excluded INTEGER,
  Remarks VARCHAR(512)
);
CREATE UNIQUE INDEX UNQ_BUDGET_CONSTRAINT ON BudgetConstraint (Budget, IsIncome, TargetType, Target);
CREATE INDEX BUDGET_CONSTRAINT_TARGET ON BudgetConstraint (Target, TargetType);

-- ---------------------------------------------------------------------------
-- Stored reports and their groups.

CREATE TABLE StoredReportGroup (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Parent INTEGER,
  ObjVersion INTEGER,
  Name_Mir VARCHAR(64)
);
CREATE UNIQUE INDEX STORED_REPORT_GROUP_NAME ON StoredReportGroup (Name_Mir, Parent);
ALTER TABLE StoredReportGroup ADD CONSTRAINT FK_STORED_REPORT_GROUP_PARENT
  FOREIGN KEY (Parent) REFERENCES StoredReportGroup (Id) ON UPDATE CASCADE ON DELETE CASCADE;

CREATE TABLE StoredReport (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  ReportType VARCHAR(64),
  ReportFilter BLOB SUB_TYPE 0 SEGMENT SIZE 8192,
  ObjVersion INTEGER,
  Parent INTEGER,
  ReportFilterRegCode INTEGER
);
CREATE UNIQUE INDEX STORED_REPORT_NAME ON StoredReport (Name_mir);
ALTER TABLE StoredReport ADD CONSTRAINT FK_STORED_REPORT_PARENT
  FOREIGN KEY (Parent) REFERENCES StoredReportGroup (Id) ON UPDATE CASCADE ON DELETE NO ACTION;
