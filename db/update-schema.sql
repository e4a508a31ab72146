-- Update database: the published program files. The client reads row id 3:
-- the program file, its size in bytes and its version (yy.mm.dd...).

CREATE TABLE IF NOT EXISTS actualizaciones_tovark (
  id INT NOT NULL,
  archivo LONGBLOB,
  tamano BIGINT NOT NULL DEFAULT 0,
  version VARCHAR(20),
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;
