/* Local state database, version 1.01:
   the schema version table and a descending index on FILES. */

CREATE TABLE "VERSAO" (
  "ID" INTEGER NOT NULL,
  "SCRIPT" VARCHAR(30),
  "NUMERO" VARCHAR(10),
  CONSTRAINT "PK_VERSAO" PRIMARY KEY ("ID")
);

create descending index IDX_ID_FILES on FILES (ID);

commit work;

insert into VERSAO ( ID, SCRIPT, NUMERO ) values (1, 'DATA.SQL', '1.01');

commit work;
