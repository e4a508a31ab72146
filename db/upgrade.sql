-- Brings a database made by an older db/schema.sql up to the columns the
-- client reads and writes now. Every statement may run again on a database
-- that has them already (MariaDB's IF NOT EXISTS); scripts/localdb runs this
-- file at every start.

-- The amount of a charge an enrolment's cancellation took (see deu_soc in
-- db/schema.sql).
ALTER TABLE deu_soc ADD COLUMN IF NOT EXISTS anulado DECIMAL(12,2) DEFAULT NULL;
