/* Local state database, version 1.03:
   the reading instance of each scan resume point. */

alter table FOLDERS_READ_INDEX add INSTANCIA integer;

commit work;

update VERSAO set NUMERO = '1.03' where ID = 1;

commit work;
