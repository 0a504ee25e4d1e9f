-- Rows of the template database "vl.fbk" (UTF-8 text; stored as WIN1251).
--
-- A database built from vl-schema.sql must hold what the update steps would
-- have left in it: the information row at version 1.5.9, the service commodity
-- group with the commodities of transfers, exchanges and credits, and the
-- calendar label of debts. CreateDate stays null: the program fills it on its
-- first start. The one user lets the first start log in.

INSERT INTO DBInfo (Id, CreateDate, MajorVersion, MinorVersion, ReleaseVersion, LastUpdated)
  VALUES (NEXT VALUE FOR IdGen, NULL, 1, 5, 9, NULL);

INSERT INTO CommGroup (Id, Name, Name_Mir)
  VALUES (NEXT VALUE FOR IdGen, 'Служебные', UPPER('Служебные'));

-- Money exchanges and transfers, then borrowings and lendings.
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Обмен валюты', UPPER('Обмен валюты'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Перевод', UPPER('Перевод'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Кредит', UPPER('Кредит'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Проценты по кредиту', UPPER('Проценты по кредиту'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Гашение кредита', UPPER('Гашение кредита'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Займ', UPPER('Займ'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Проценты по займу', UPPER('Проценты по займу'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');
INSERT INTO Commodity (Id, Name, Name_mir, Parent, RecalcAttr)
  SELECT NEXT VALUE FOR IdGen, 'Гашение займа', UPPER('Гашение займа'), Id, 0 FROM CommGroup WHERE Name_Mir = UPPER('Служебные');

-- Yellow.
INSERT INTO CalendarLabel (Id, Name, Name_mir, Color)
  VALUES (NEXT VALUE FOR IdGen, 'Долг', UPPER('Долг'), 65535);

-- The hash of the empty password: Base64 of the 40-byte Sapphire II hash of the
-- Base64 text of the Tiger hash of no bytes (the test recomputes it).
INSERT INTO UserVL (Id, Name, Name_mir, PasswordHash)
  VALUES (NEXT VALUE FOR IdGen, 'Пользователь', UPPER('Пользователь'),
          'ZeDUYpOSmCK93JgrQFtfLXYwAAESBZSJ/lDvT7uy7OpByIuw8p3PwQ==');

COMMIT;
