/* Local state database, version 1.02:
   where each folder scan stopped. */

create table FOLDERS_READ_INDEX (
  ID integer not null,
  HASH varchar(32),
  FOLDER varchar(1024),
  FOLDER_INDEX integer,
  constraint PK_FOLDERS_READ_INDEX primary key (ID)
);

create generator GEN_FOLDERS_READ_INDEX_ID;

commit;

set TERM ^ ;

create trigger TG_FOLDERS_READ_INDEX for FOLDERS_READ_INDEX
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_FOLDERS_READ_INDEX_ID, 1);
end^

set TERM ; ^

create index IDX_HASH_FOLDERS_READ_INDEX on FOLDERS_READ_INDEX (HASH);

commit work;

update VERSAO set NUMERO = '1.02' where ID = 1;

commit work;
