/* Local state database, version 1.00:
   FILES holds what needs no further upload,
   FOLDERS when each folder was last read. */

create table FILES (
  ID integer not null,
  MODULO varchar(20),
  HASH varchar(32),
  PARAMETRO varchar(1024),
  COMENTARIO varchar(254),
  constraint PK_FILES primary key (ID)
);

create generator GEN_FILES_ID;

commit;

set TERM ^ ;

create trigger TG_FILES for FILES
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_FILES_ID, 1);
end^

set TERM ; ^

create index IDX_HASH_FILES on FILES (HASH);

create table FOLDERS (
  ID integer not null,
  HASH varchar(32),
  FOLDER varchar(1024),
  DATA_HORA varchar(30),
  constraint PK_FOLDERS primary key (ID)
);

create generator GEN_FOLDERS_ID;

commit;

set TERM ^ ;

create trigger TG_FOLDERS for FOLDERS
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_FOLDERS_ID, 1);
end^

set TERM ; ^

create index IDX_HASH_FOLDERS on FOLDERS (HASH);

commit work;
