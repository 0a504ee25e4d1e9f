-- Velmora database schema as the first released version (1.0.0) left it: the
-- current schema (Src/Utils/Schema/vl-schema.sql) with every update step
-- undone. The update tests build a database from it, pass it through gbak and
-- walk it up step by step.
--
-- Compared with the current schema: no table or column that a step creates;
-- the constraints and indexes that steps drop or replace; the rate plug-in
-- table; a generator per table and no IdGen; foreign keys without an update
-- rule; settings texts in text BLOBs (sub-type 1, Windows-1251);
-- MoneyTransfer.Organization nullable.

-- ---------------------------------------------------------------------------

CREATE TABLE DBInfo (
  Id INTEGER NOT NULL PRIMARY KEY,
  CreateDate TIMESTAMP,
  MajorVersion INTEGER,
  MinorVersion INTEGER,
  ReleaseVersion INTEGER
);

CREATE TABLE UserVL (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(32) NOT NULL,
  Name_mir VARCHAR(32),
  PasswordHash BLOB SUB_TYPE 1 SEGMENT SIZE 8192,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX UserVL_Name ON UserVL (Name_mir);

CREATE TABLE UserSettings (
  Id INTEGER NOT NULL PRIMARY KEY,
  Data BLOB SUB_TYPE 1 SEGMENT SIZE 8192,
  SettingsKey VARCHAR(128),
  UserId INTEGER REFERENCES UserVL (Id)
);

CREATE TABLE DefaultSettings (
  Id INTEGER NOT NULL PRIMARY KEY,
  UserId INTEGER REFERENCES UserVL (Id),
  ObjVersion INTEGER
);

CREATE TABLE DefaultSettingsItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  Data BLOB SUB_TYPE 1 SEGMENT SIZE 8192,
  Name VARCHAR(64),
  DefaultSettings INTEGER NOT NULL REFERENCES DefaultSettings (Id) ON DELETE CASCADE
);

-- ---------------------------------------------------------------------------
-- Group names are unique over the whole table (1.2.7 makes them unique per parent).

CREATE TABLE AccountGroup (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Parent INTEGER REFERENCES AccountGroup (Id),
  ObjVersion INTEGER,
  Name_Mir VARCHAR(64)
);
CREATE UNIQUE INDEX AccountGroup_Name ON AccountGroup (Name_Mir);

CREATE TABLE CommGroup (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Parent INTEGER REFERENCES CommGroup (Id),
  ObjVersion INTEGER,
  Name_Mir VARCHAR(64)
);
CREATE UNIQUE INDEX CommGroup_Name ON CommGroup (Name_Mir);

CREATE TABLE OrganizationGroup (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Parent INTEGER REFERENCES OrganizationGroup (Id),
  ObjVersion INTEGER,
  Name_Mir VARCHAR(64)
);
CREATE UNIQUE INDEX OrganizationGroup_Name ON OrganizationGroup (Name_Mir);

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
  ObjVersion INTEGER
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
  Parent INTEGER REFERENCES OrganizationGroup (Id),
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
  DefaultMoneyType INTEGER REFERENCES MoneyType (Id),
  DefaultPrice DOUBLE PRECISION,
  DefaultQty DOUBLE PRECISION,
  DefaultTradePlace INTEGER REFERENCES Organization (Id),
  Parent INTEGER REFERENCES CommGroup (Id),
  UnitType INTEGER REFERENCES UnitType (Id),
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX Commodity_Name ON Commodity (Name_mir);

CREATE TABLE Account (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(64) NOT NULL,
  Name_mir VARCHAR(64),
  Balance DOUBLE PRECISION,
  LastCorrectBalComm INTEGER REFERENCES Commodity (Id),
  LastCorrectBalOrg INTEGER REFERENCES Organization (Id),
  MoneyType INTEGER REFERENCES MoneyType (Id),
  Notes VARCHAR(64),
  Parent INTEGER REFERENCES AccountGroup (Id),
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

-- The rate plug-ins that 1.4.15 turns into rate sources.
CREATE TABLE MoneyTypeRatePlugin (
  Id INTEGER NOT NULL PRIMARY KEY,
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  DllName VARCHAR(128) NOT NULL,
  LastUpdated DATE,
  UpdateKind INTEGER NOT NULL,
  UpdateInterval INTEGER,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX MoneyTypeRatePlugin_Name ON MoneyTypeRatePlugin (Name_mir);

-- ---------------------------------------------------------------------------

CREATE TABLE MoneyTypeRate (
  Id INTEGER NOT NULL PRIMARY KEY,
  BuyMoneyType INTEGER REFERENCES MoneyType (Id),
  Rate DOUBLE PRECISION,
  RateDate DATE,
  SellMoneyType INTEGER REFERENCES MoneyType (Id),
  ObjVersion INTEGER,
  CONSTRAINT UNQ_MONEYTYPERATE UNIQUE (BuyMoneyType, SellMoneyType, RateDate)
);

CREATE TABLE AccountTotalByDate (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER NOT NULL REFERENCES Account (Id),
  Total DOUBLE PRECISION,
  TotalDate DATE NOT NULL,
  ObjVersion INTEGER
);

-- ---------------------------------------------------------------------------

CREATE TABLE Income (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id),
  CommonTradePlace INTEGER REFERENCES Organization (Id),
  MoneyType INTEGER REFERENCES MoneyType (Id),
  Total DOUBLE PRECISION,
  TotalItems DOUBLE PRECISION,
  TransferDate DATE,
  UserVL INTEGER REFERENCES UserVL (Id),
  ObjVersion INTEGER
);

CREATE TABLE IncomeItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  Income INTEGER NOT NULL REFERENCES Income (Id),
  Comm INTEGER REFERENCES Commodity (Id),
  Total DOUBLE PRECISION,
  Remarks VARCHAR(4096),
  TradePlace INTEGER REFERENCES Organization (Id),
  TransferDate DATE
);

CREATE TABLE Expense (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id),
  CommonTradePlace INTEGER REFERENCES Organization (Id),
  Disc DOUBLE PRECISION,
  DiscInPrice INTEGER,
  DiscPercent DOUBLE PRECISION,
  DiscType INTEGER,
  MoneyType INTEGER REFERENCES MoneyType (Id),
  Total DOUBLE PRECISION,
  TotalItems DOUBLE PRECISION,
  TransferDate DATE,
  UserVL INTEGER REFERENCES UserVL (Id),
  ObjVersion INTEGER
);

CREATE TABLE ExpenseItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  Expense INTEGER NOT NULL REFERENCES Expense (Id),
  Comm INTEGER REFERENCES Commodity (Id),
  Price DOUBLE PRECISION,
  Qty DOUBLE PRECISION,
  Total DOUBLE PRECISION,
  Remarks VARCHAR(4096),
  TradePlace INTEGER REFERENCES Organization (Id),
  TransferDate DATE,
  Disc DOUBLE PRECISION
);

-- The price cache with ids and one row per commodity, trade place and money type.
CREATE TABLE CommPrice (
  Id INTEGER NOT NULL PRIMARY KEY,
  Comm INTEGER NOT NULL REFERENCES Commodity (Id),
  TradePlace INTEGER NOT NULL REFERENCES Organization (Id),
  MoneyType INTEGER NOT NULL REFERENCES MoneyType (Id),
  PriceDate DATE NOT NULL,
  Ref INTEGER NOT NULL,
  Price DOUBLE PRECISION NOT NULL,
  ObjVersion INTEGER,
  CONSTRAINT UNQ_COMMPRICE UNIQUE (Comm, TradePlace, MoneyType)
);

-- ---------------------------------------------------------------------------
-- Plan names are unique (1.2.8 lets them repeat).

CREATE TABLE IncomePlan (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id),
  CommonTradePlace INTEGER REFERENCES Organization (Id),
  MoneyType INTEGER REFERENCES MoneyType (Id),
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Total DOUBLE PRECISION,
  UpdatePrices INTEGER,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX IncomePlan_Name ON IncomePlan (Name_Mir);

CREATE TABLE IncomePlanItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  IncomePlan INTEGER NOT NULL REFERENCES IncomePlan (Id),
  Comm INTEGER REFERENCES Commodity (Id),
  Total DOUBLE PRECISION,
  Remarks VARCHAR(128),
  TradePlace INTEGER REFERENCES Organization (Id)
);

CREATE TABLE ExpensePlan (
  Id INTEGER NOT NULL PRIMARY KEY,
  Account INTEGER REFERENCES Account (Id),
  CommonTradePlace INTEGER REFERENCES Organization (Id),
  MoneyType INTEGER REFERENCES MoneyType (Id),
  Name VARCHAR(128) NOT NULL,
  Name_mir VARCHAR(128),
  Total DOUBLE PRECISION,
  UpdatePrices INTEGER,
  ObjVersion INTEGER
);
CREATE UNIQUE INDEX ExpensePlan_Name ON ExpensePlan (Name_Mir);

CREATE TABLE ExpensePlanItem (
  Id INTEGER NOT NULL PRIMARY KEY,
  ExpensePlan INTEGER NOT NULL REFERENCES ExpensePlan (Id),
  Comm INTEGER REFERENCES Commodity (Id),
  Price DOUBLE PRECISION,
  Qty DOUBLE PRECISION,
  Total DOUBLE PRECISION,
  Remarks VARCHAR(128),
  TradePlace INTEGER REFERENCES Organization (Id)
);

-- ---------------------------------------------------------------------------

CREATE TABLE MoneyTransfer (
  Id INTEGER NOT NULL PRIMARY KEY,
  Amount DOUBLE PRECISION,
  CalcField INTEGER,
  Dest INTEGER REFERENCES Account (Id),
  DestAmount DOUBLE PRECISION,
  Fee DOUBLE PRECISION,
  FeeComm INTEGER REFERENCES Commodity (Id),
  FeePercent DOUBLE PRECISION,
  FeeType INTEGER,
  MoneyType INTEGER REFERENCES MoneyType (Id),
  Organization INTEGER REFERENCES Organization (Id),
  Source INTEGER REFERENCES Account (Id),
  Remarks VARCHAR(512),
  TransferDate DATE,
  UserVL INTEGER REFERENCES UserVL (Id),
  ObjVersion INTEGER
);

CREATE TABLE MoneyExchange (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalcField INTEGER,
  Dest INTEGER REFERENCES Account (Id),
  DestAmount DOUBLE PRECISION,
  DestMoneyType INTEGER REFERENCES MoneyType (Id),
  ExchangeDate DATE,
  Fee DOUBLE PRECISION,
  FeeComm INTEGER REFERENCES Commodity (Id),
  FeePercent DOUBLE PRECISION,
  FeeType INTEGER,
  Source INTEGER REFERENCES Account (Id),
  SourceAmount DOUBLE PRECISION,
  SourceMoneyType INTEGER REFERENCES MoneyType (Id),
  TradePlace INTEGER REFERENCES Organization (Id),
  Rate DOUBLE PRECISION,
  Remarks VARCHAR(512),
  UserVL INTEGER REFERENCES UserVL (Id),
  ObjVersion INTEGER
);

-- ---------------------------------------------------------------------------

CREATE TABLE CalendarEvent (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarLabel INTEGER REFERENCES CalendarLabel (Id),
  EndDate TIMESTAMP,
  Periodicity INTEGER,
  PeriodicityDays INTEGER,
  Remarks VARCHAR(512),
  RemindTime TIME,
  StartDate TIMESTAMP,
  SubjectType VARCHAR(32),
  UserVL INTEGER REFERENCES UserVL (Id),
  ObjVersion INTEGER
);

CREATE TABLE CalendarRemind (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON DELETE CASCADE,
  CalendarLabel INTEGER REFERENCES CalendarLabel (Id),
  DelayedDate DATE,
  DelayedTime TIME,
  Deleted INTEGER,
  Executed INTEGER,
  GeneratedDate DATE,
  Remarks VARCHAR(512),
  UserVL INTEGER REFERENCES UserVL (Id),
  ObjVersion INTEGER
);

CREATE TABLE CalendarNote (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON DELETE CASCADE,
  Subject VARCHAR(128)
);

CREATE TABLE CalendarIncome (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON DELETE CASCADE,
  IncomePlan INTEGER NOT NULL REFERENCES IncomePlan (Id)
);

CREATE TABLE CalendarExpense (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarEvent INTEGER NOT NULL REFERENCES CalendarEvent (Id) ON DELETE CASCADE,
  ExpensePlan INTEGER NOT NULL REFERENCES ExpensePlan (Id)
);

CREATE TABLE CalendarIncomeExecute (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarRemind INTEGER NOT NULL REFERENCES CalendarRemind (Id) ON DELETE CASCADE,
  Income INTEGER REFERENCES Income (Id) ON DELETE CASCADE,
  PlanMoneyType INTEGER REFERENCES MoneyType (Id),
  PlanTotal DOUBLE PRECISION
);

CREATE TABLE CalendarExpenseExecute (
  Id INTEGER NOT NULL PRIMARY KEY,
  CalendarRemind INTEGER NOT NULL REFERENCES CalendarRemind (Id) ON DELETE CASCADE,
  Expense INTEGER REFERENCES Expense (Id) ON DELETE CASCADE,
  PlanMoneyType INTEGER REFERENCES MoneyType (Id),
  PlanTotal DOUBLE PRECISION
);

-- ---------------------------------------------------------------------------
-- One generator per table, each named after its table.

CREATE GENERATOR Account;
CREATE GENERATOR AccountGroup;
CREATE GENERATOR AccountTotalByDate;
CREATE GENERATOR CalendarEvent;
CREATE GENERATOR CalendarExpense;
CREATE GENERATOR CalendarExpenseExecute;
CREATE GENERATOR CalendarIncome;
CREATE GENERATOR CalendarIncomeExecute;
CREATE GENERATOR CalendarLabel;
CREATE GENERATOR CalendarNote;
CREATE GENERATOR CalendarRemind;
CREATE GENERATOR CommGroup;
CREATE GENERATOR Commodity;
CREATE GENERATOR CommPrice;
CREATE GENERATOR DBInfo;
CREATE GENERATOR DefaultSettings;
CREATE GENERATOR DefaultSettingsItem;
CREATE GENERATOR Expense;
CREATE GENERATOR ExpenseItem;
CREATE GENERATOR ExpensePlan;
CREATE GENERATOR ExpensePlanItem;
CREATE GENERATOR Income;
CREATE GENERATOR IncomeItem;
CREATE GENERATOR IncomePlan;
CREATE GENERATOR IncomePlanItem;
CREATE GENERATOR MoneyExchange;
CREATE GENERATOR MoneyTransfer;
CREATE GENERATOR MoneyType;
CREATE GENERATOR MoneyTypeRate;
CREATE GENERATOR MoneyTypeRatePlugin;
CREATE GENERATOR Organization;
CREATE GENERATOR OrganizationGroup;
CREATE GENERATOR UnitType;
CREATE GENERATOR UserVL;
CREATE GENERATOR UserSettings;
