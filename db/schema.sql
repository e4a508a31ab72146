-- Central database of the school-records service.
--
-- Every table: InnoDB, latin1 (Windows-1252) with the Spanish collation, a
-- primary key. Rows are addressed by the auto-increment sql_rowid (id on the
-- learning-outcome tables). Texts and dates accept NULL: the client writes
-- blank texts and empty dates as NULL and reads NULL and blank alike. Numbers
-- and logicals are never NULL and start at 0.
--
-- Codes keep their fixed widths: school 4, document number 8, course key 12,
-- plan code 15, grade-row course 18 (plan code + division + shift), subject
-- key 4 (kind letter + code 3), teacher's post 19, postal place 5. Codes whose
-- blanks carry meaning ("C " of areacon, "  7.50   " of numeros) are VARCHAR,
-- which keeps trailing blanks (CHAR would drop them on read). Free texts that
-- the grade forms lay out by position are TEXT: the database kit trims the
-- texts it writes into VARCHAR columns but writes TEXT untrimmed.
--
-- No foreign keys: the schools' administration fills the tables in any order.
-- The file runs statement by statement (";" at a line end ends a statement).

-- Vendor: product row, usage log, published files

CREATE TABLE IF NOT EXISTS permiso (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  version_quelvar VARCHAR(20),
  habilitado_quelvar VARCHAR(10),
  bloq_dia_d_quelvar VARCHAR(10),
  bloq_hora_d_quelvar VARCHAR(8),
  bloq_dia_h_quelvar VARCHAR(10),
  bloq_hora_h_quelvar VARCHAR(8),
  mensaje_quelvar TEXT,
  bloqueado_quelvar VARCHAR(10),
  PRIMARY KEY (sql_rowid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS semaforo_quelvar (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  CODIGO VARCHAR(8),
  USO_DIA_D VARCHAR(10),
  USO_HORA_D VARCHAR(8),
  USANDO VARCHAR(1),
  VERSION VARCHAR(10),
  USO_DIA_H VARCHAR(10),
  USO_HORA_H VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY semaforo_codigo (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS archivos (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  nombre VARCHAR(100),
  archivo LONGBLOB,
  tamano BIGINT NOT NULL DEFAULT 0,
  fecha DATE,
  hora VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY archivos_nombre (nombre)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- One row per save, written in the save's own transaction under a key no
-- other save uses: when a client loses its connection while its commit is
-- on the way, the row tells whether the save was stored: the client writes
-- the key again with `fecha` in the first day of 1970 (a time no save's row
-- has), and the row found is the save's own or that client's mark. A client
-- deletes its rows in its next saves; rows older than a day are of no use
-- and may be deleted at any time.
CREATE TABLE IF NOT EXISTS grabaciones (
  marca CHAR(32) NOT NULL,
  fecha TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (marca),
  KEY grabaciones_fecha (fecha)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Staff: accounts, notices, schools, posts, preceptors, timetables, plan files

CREATE TABLE IF NOT EXISTS personal (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(8),
  nombre VARCHAR(50),
  password VARCHAR(128),
  pregunta INT NOT NULL DEFAULT 0,
  respuesta VARCHAR(128),
  creacion DATE,
  email VARCHAR(50),
  mensaje TEXT,
  bloqueado VARCHAR(10),
  fechanaci DATE,
  direccion VARCHAR(60),
  cod_ciu VARCHAR(5),
  te VARCHAR(30),
  celular VARCHAR(30),
  sexo VARCHAR(1),
  cuil VARCHAR(13),
  antiguedad DATE,
  -- Sign-in keeps password and respuesta as Argon2id hashes (the markers
  -- blank, 'BLOQUEADA' and the document number stay plain). A recovery mail
  -- sets a one-time temporary password, kept only as a hash beside the real
  -- one until it is used or expires (server time).
  clave_temporal VARCHAR(128),
  clave_temporal_vence DATETIME,
  -- Wrong secret answers since the last sign-in or new password; the
  -- third locks the account.
  fallas_respuesta INT NOT NULL DEFAULT 0,
  -- Wrong sign-in passwords in a row and when the last one was typed (server
  -- time): the limit of tries holds across runs of the client.
  fallas_clave INT NOT NULL DEFAULT 0,
  falla_clave_hora DATETIME,
  -- Wrong answers in the forgotten-password dialog and when the last one was
  -- typed: each makes the next try wait longer, across runs.
  fallas_olvido INT NOT NULL DEFAULT 0,
  falla_olvido_hora DATETIME,
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY personal_codigo (codigo),
  KEY personal_nombre (nombre)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS personal_aviso (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(8),
  colegio VARCHAR(4),
  nivel VARCHAR(30),
  observa MEDIUMTEXT,
  leyo_profe TINYINT(1) NOT NULL DEFAULT 0,
  leyo_cole TINYINT(1) NOT NULL DEFAULT 0,
  ini TINYINT(1) NOT NULL DEFAULT 0,
  pri TINYINT(1) NOT NULL DEFAULT 0,
  med TINYINT(1) NOT NULL DEFAULT 0,
  ter TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY personal_aviso_codigo (codigo, leyo_profe),
  KEY personal_aviso_colegio (colegio)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS personal_colegio (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  ini TINYINT(1) NOT NULL DEFAULT 0,
  pri TINYINT(1) NOT NULL DEFAULT 0,
  med TINYINT(1) NOT NULL DEFAULT 0,
  ter TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY personal_colegio_codigo (codigo),
  KEY personal_colegio_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS cargos (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  clave VARCHAR(19),
  fechabaja DATE,
  horas INT NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY cargos_codigo (codigo, colegio),
  KEY cargos_colegio (colegio, clave)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS cargosnd (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  curso VARCHAR(12),
  materia VARCHAR(4),
  PRIMARY KEY (sql_rowid),
  KEY cargosnd_codigo (codigo, colegio, curso),
  KEY cargosnd_colegio (colegio, curso)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS c_prece (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  curso VARCHAR(12),
  PRIMARY KEY (sql_rowid),
  KEY c_prece_codigo (codigo, colegio),
  KEY c_prece_colegio (colegio, curso)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS prece (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  nombre VARCHAR(50),
  PRIMARY KEY (sql_rowid),
  KEY prece_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS hs_profe (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  c_lectivo INT NOT NULL DEFAULT 0,
  curso VARCHAR(12),
  materia VARCHAR(4),
  dia INT NOT NULL DEFAULT 0,
  hora VARCHAR(5),
  hora_h VARCHAR(5),
  PRIMARY KEY (sql_rowid),
  KEY hs_profe_codigo (codigo, c_lectivo),
  KEY hs_profe_colegio (colegio, c_lectivo, curso, materia)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS planificaciones (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  c_lectivo INT NOT NULL DEFAULT 0,
  curso VARCHAR(12),
  materia VARCHAR(4),
  nom_archivo VARCHAR(80),
  archivo LONGBLOB,
  nom_programa VARCHAR(80),
  programa LONGBLOB,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  -- One row per teacher, year, course, subject and school: two first uploads
  -- (from two clients) meet here and the second updates the first's row.
  UNIQUE KEY planificaciones_archivo (codigo, c_lectivo, curso, materia, colegio)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- School organisation: parameters, levels, courses, study plans, subjects, modalities

CREATE TABLE IF NOT EXISTS parametros (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(4),
  colegio VARCHAR(80),
  c_lectivo INT NOT NULL DEFAULT 0,
  apruebacon DECIMAL(5,2) NOT NULL DEFAULT 6,
  con_aprendizajes TINYINT(1) NOT NULL DEFAULT 0,
  libreta_completa TINYINT(1) NOT NULL DEFAULT 0,
  alumnos_varias_veces TINYINT(1) NOT NULL DEFAULT 0,
  privado TINYINT(1) NOT NULL DEFAULT 0,
  mes_i_coop INT NOT NULL DEFAULT 0,
  mes_f_coop INT NOT NULL DEFAULT 0,
  cierre_examenes TINYINT(1) NOT NULL DEFAULT 0,
  cierre_clectivo TINYINT(1) NOT NULL DEFAULT 0,
  firma LONGBLOB,
  detalle_firma VARCHAR(80),
  direccion VARCHAR(80),
  ciudad VARCHAR(5),
  cuit VARCHAR(13),
  email VARCHAR(50),
  ini TINYINT(1) NOT NULL DEFAULT 0,
  pri TINYINT(1) NOT NULL DEFAULT 0,
  med TINYINT(1) NOT NULL DEFAULT 0,
  ter TINYINT(1) NOT NULL DEFAULT 0,
  tit1 VARCHAR(100),
  tit2 VARCHAR(100),
  tit3 VARCHAR(100),
  tit4 VARCHAR(100),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY parametros_codigo (codigo),
  KEY parametros_colegio (colegio)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS niveles (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(1),
  nombre VARCHAR(50),
  nomabrevia VARCHAR(50),
  orden VARCHAR(1),
  inicio DATE,
  final DATE,
  cierre_fin_1 DATE,
  cierre_fin_2 DATE,
  cierre_fin_3 DATE,
  cierre_fin_4 DATE,
  mensaje TEXT,
  bloqueado VARCHAR(10),
  legajo INT NOT NULL DEFAULT 0,
  fin_1 DATE,
  fin_2 DATE,
  fin_3 DATE,
  fin_4 DATE,
  p_reinc DECIMAL(6,2) NOT NULL DEFAULT 0,
  s_reinc DECIMAL(6,2) NOT NULL DEFAULT 0,
  t_reinc DECIMAL(6,2) NOT NULL DEFAULT 0,
  t_sancion INT NOT NULL DEFAULT 0,
  obssan INT NOT NULL DEFAULT 0,
  acuobssan INT NOT NULL DEFAULT 0,
  jornada TINYINT(1) NOT NULL DEFAULT 0,
  si_conduct TINYINT(1) NOT NULL DEFAULT 0,
  nomcolegio VARCHAR(80),
  director VARCHAR(60),
  sft_domic VARCHAR(80),
  c_mat_repi INT NOT NULL DEFAULT 0,
  notareal TINYINT(1) NOT NULL DEFAULT 0,
  firma_director LONGBLOB,
  direcole VARCHAR(120),
  cuit VARCHAR(13),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY niveles_colegio (colegio, codigo),
  KEY niveles_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS w_colegios (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(4),
  colegio VARCHAR(80),
  nivel VARCHAR(30),
  mensaje TEXT,
  bloqueado VARCHAR(10),
  PRIMARY KEY (sql_rowid),
  KEY w_colegios_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS cursos (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(12),
  plan VARCHAR(15),
  actual TINYINT(1) NOT NULL DEFAULT 0,
  contratu VARCHAR(10),
  forma_calificacion VARCHAR(1),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY cursos_colegio (colegio, codigo),
  KEY cursos_plan (colegio, plan)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS c_plan (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(15),
  plan VARCHAR(80),
  actual TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY c_plan_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- The subjects of a plan. materia holds the 3-character subject code; the kind
-- letter comes from the plan's level.
CREATE TABLE IF NOT EXISTS m_plan (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(15),
  materia VARCHAR(4),
  posicion INT NOT NULL DEFAULT 0,
  areacon VARCHAR(2),
  numolet VARCHAR(1),
  promexa VARCHAR(1),
  referencia VARCHAR(3),
  PRIMARY KEY (sql_rowid),
  KEY m_plan_codigo (colegio, codigo, posicion),
  KEY m_plan_materia (colegio, codigo, materia)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- The plan's added subjects, with the columns of m_plan.
CREATE TABLE IF NOT EXISTS a_plan LIKE m_plan;

CREATE TABLE IF NOT EXISTS materias (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  decual VARCHAR(1),
  codigo VARCHAR(3),
  nombre VARCHAR(100),
  digito VARCHAR(1),
  adicional TEXT,
  area INT NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY materias_colegio (colegio, decual, codigo),
  KEY materias_codigo (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS modali (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(4),
  nombre VARCHAR(60),
  comienzo INT NOT NULL DEFAULT 0,
  duracion INT NOT NULL DEFAULT 0,
  asistencia INT NOT NULL DEFAULT 0,
  noredondeo TINYINT(1) NOT NULL DEFAULT 0,
  final TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY modali_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS carreras (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  nivel VARCHAR(1),
  cur_1 VARCHAR(15),
  cur_2 VARCHAR(15),
  cur_3 VARCHAR(15),
  cur_4 VARCHAR(15),
  cur_5 VARCHAR(15),
  cur_6 VARCHAR(15),
  cur_7 VARCHAR(15),
  t_certi VARCHAR(10),
  inspeccion VARCHAR(60),
  PRIMARY KEY (sql_rowid),
  KEY carreras_colegio (colegio, nivel)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS turnos (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(1),
  nombre VARCHAR(30),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY turnos_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS condi (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  abrevia VARCHAR(6),
  nombre VARCHAR(40),
  orden INT NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY condi_abrevia (abrevia),
  KEY condi_orden (orden)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Students: the student file, its documents, photo and vaccines

CREATE TABLE IF NOT EXISTS alumnos (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  codigo_ppal VARCHAR(8),
  tido VARCHAR(3),
  sexo VARCHAR(1),
  nombre VARCHAR(30),
  sft_apell VARCHAR(25),
  sft_nombr VARCHAR(25),
  fechanaci DATE,
  cuil VARCHAR(13),
  partida VARCHAR(78),
  t_const VARCHAR(30),
  c_const VARCHAR(38),
  direccion VARCHAR(30),
  cod_ciu VARCHAR(5),
  cod_ciu_na VARCHAR(5),
  te VARCHAR(15),
  email VARCHAR(50),
  nom_pad VARCHAR(30),
  tdoc_pad VARCHAR(3),
  doc_pad VARCHAR(8),
  fnac_pad DATE,
  dir_pad VARCHAR(30),
  ciu_pad VARCHAR(5),
  lugt_pad VARCHAR(30),
  prof_pad VARCHAR(3),
  email_pad VARCHAR(50),
  ret_pad TINYINT(1) NOT NULL DEFAULT 0,
  tel_pad VARCHAR(20),
  nom_mad VARCHAR(30),
  tdoc_mad VARCHAR(3),
  doc_mad VARCHAR(8),
  fnac_mad DATE,
  dir_mad VARCHAR(30),
  ciu_mad VARCHAR(5),
  lugt_mad VARCHAR(30),
  prof_mad VARCHAR(3),
  email_mad VARCHAR(50),
  ret_mad TINYINT(1) NOT NULL DEFAULT 0,
  tel_mad VARCHAR(20),
  nom_tut VARCHAR(30),
  tdoc_tut VARCHAR(3),
  doc_tut VARCHAR(8),
  fnac_tut DATE,
  dir_tut VARCHAR(30),
  ciu_tut VARCHAR(5),
  lugt_tut VARCHAR(30),
  prof_tut VARCHAR(3),
  email_tut VARCHAR(50),
  ret_tut TINYINT(1) NOT NULL DEFAULT 0,
  tel_tut VARCHAR(20),
  clave VARCHAR(12),
  cursado VARCHAR(3),
  preinscri TINYINT(1) NOT NULL DEFAULT 0,
  preinscur VARCHAR(12),
  legajo INT NOT NULL DEFAULT 0,
  num_mat VARCHAR(10),
  fecing DATE,
  fechaalta DATE,
  fechabaja DATE,
  borra INT NOT NULL DEFAULT 0,
  observa VARCHAR(30),
  sangre VARCHAR(1),
  si_obra TINYINT(1) NOT NULL DEFAULT 0,
  o_social VARCHAR(20),
  seguro TINYINT(1) NOT NULL DEFAULT 0,
  fec_seg DATE,
  cer_p_f TINYINT(1) NOT NULL DEFAULT 0,
  fic_e_f TINYINT(1) NOT NULL DEFAULT 0,
  datos1 VARCHAR(30),
  datos2 VARCHAR(30),
  datos3 VARCHAR(30),
  asociado TINYINT(1) NOT NULL DEFAULT 0,
  categoria VARCHAR(1),
  cobrador INT NOT NULL DEFAULT 0,
  titular_recibo INT NOT NULL DEFAULT 0,
  etapa_1 TINYINT(1) NOT NULL DEFAULT 0,
  etapa_2 TINYINT(1) NOT NULL DEFAULT 0,
  etapa_3 TINYINT(1) NOT NULL DEFAULT 0,
  A_FINAL TINYINT(1) NOT NULL DEFAULT 0,
  conduc_1 VARCHAR(5),
  conduc_2 VARCHAR(5),
  conduc_3 VARCHAR(5),
  l1_1 VARCHAR(5),
  l1_2 VARCHAR(5),
  l1_3 VARCHAR(5),
  l2_1 VARCHAR(5),
  l2_2 VARCHAR(5),
  l2_3 VARCHAR(5),
  l3_1 VARCHAR(5),
  l3_2 VARCHAR(5),
  l3_3 VARCHAR(5),
  pl_1 VARCHAR(5),
  pl_2 VARCHAR(5),
  pl_3 VARCHAR(5),
  pf VARCHAR(5),
  r1 VARCHAR(5),
  r2 VARCHAR(5),
  r3 VARCHAR(5),
  r4 VARCHAR(5),
  r5 VARCHAR(5),
  r6 VARCHAR(5),
  r7 VARCHAR(5),
  r8 VARCHAR(5),
  rasgos_1 TEXT,
  rasgos_2 TEXT,
  rasgos_3 TEXT,
  rasgos_1pe TEXT,
  rasgos_2pe TEXT,
  definitiva DECIMAL(5,2) NOT NULL DEFAULT 0,
  fechaexa DATE,
  anotaciones MEDIUMTEXT,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY alumnos_colegio (colegio, codigo),
  KEY alumnos_clave (colegio, clave),
  KEY alumnos_codigo (codigo),
  KEY alumnos_nombre (colegio, nombre)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS documentacion (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  documentacion VARCHAR(30),
  nombrearchivo VARCHAR(255),
  archivo LONGBLOB,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY documentacion_colegio (colegio, codigo),
  KEY documentacion_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- One photo per document number, shared by every school.
CREATE TABLE IF NOT EXISTS fotos (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(8),
  fotografia LONGBLOB,
  PRIMARY KEY (sql_rowid),
  KEY fotos_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS vacalu (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  identi VARCHAR(10),
  PRIMARY KEY (sql_rowid),
  KEY vacalu_colegio (colegio, codigo, identi)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Grade tables, one per school level: inicial (I), primario (P), medio (M),
-- terciari (T). One row per student, subject, course and school year.

CREATE TABLE IF NOT EXISTS inicial (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  curso VARCHAR(18),
  materia VARCHAR(4),
  posicion INT NOT NULL DEFAULT 0,
  c_lectivo INT NOT NULL DEFAULT 0,
  a_1 TEXT,
  a_2 TEXT,
  condicion VARCHAR(6),
  definitiva DECIMAL(5,2) NOT NULL DEFAULT 0,
  proceso TINYINT(1) NOT NULL DEFAULT 0,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY inicial_curso (colegio, curso, materia, c_lectivo),
  KEY inicial_codigo (colegio, codigo, c_lectivo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS primario (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  curso VARCHAR(18),
  materia VARCHAR(4),
  posicion INT NOT NULL DEFAULT 0,
  c_lectivo INT NOT NULL DEFAULT 0,
  e_1 VARCHAR(2),
  e_2 VARCHAR(2),
  e_3 VARCHAR(2),
  definitiva VARCHAR(2),
  recupera VARCHAR(2),
  condicion VARCHAR(6),
  fechaexa DATE,
  rasgos_1 TEXT,
  rasgos_2 TEXT,
  rasgos_3 TEXT,
  rasgos_4 TEXT,
  rasgos_5 TEXT,
  rasgos_1pe TEXT,
  rasgos_2pe TEXT,
  rasgos_3pe TEXT,
  rasgos_4pe TEXT,
  rasgos_5pe TEXT,
  sintesis TEXT,
  ppi_1 TINYINT(1) NOT NULL DEFAULT 0,
  ppi_2 TINYINT(1) NOT NULL DEFAULT 0,
  ppi_texto_1 TEXT,
  ppi_texto_2 TEXT,
  proceso TINYINT(1) NOT NULL DEFAULT 0,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY primario_curso (colegio, curso, materia, c_lectivo),
  KEY primario_codigo (colegio, codigo, c_lectivo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Grade numbers carry two decimals: averages, finals, codes 86-99, and the
-- bimester grades of form B stored ten times over.
CREATE TABLE IF NOT EXISTS medio (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  curso VARCHAR(18),
  materia VARCHAR(4),
  posicion INT NOT NULL DEFAULT 0,
  c_lectivo INT NOT NULL DEFAULT 0,
  numolet VARCHAR(1),
  areaomodu VARCHAR(4),
  e1_1 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e1_2 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e1_3 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e1_4 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e1_5 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e1_6 DECIMAL(5,2) NOT NULL DEFAULT 0,
  conduc_1 VARCHAR(5),
  eo_c DECIMAL(5,2) NOT NULL DEFAULT 0,
  e2_1 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e2_2 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e2_3 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e2_4 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e2_5 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e2_6 DECIMAL(5,2) NOT NULL DEFAULT 0,
  conduc_2 VARCHAR(5),
  eo_c2 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e3_1 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e3_2 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e3_3 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e3_4 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e3_5 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e3_6 DECIMAL(5,2) NOT NULL DEFAULT 0,
  conduc_3 VARCHAR(5),
  e_1 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_2 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_3 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_4 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_5 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_6 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_7 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_8 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_9 DECIMAL(5,2) NOT NULL DEFAULT 0,
  e_10 DECIMAL(5,2) NOT NULL DEFAULT 0,
  notamodu DECIMAL(5,2) NOT NULL DEFAULT 0,
  coloquio DECIMAL(5,2) NOT NULL DEFAULT 0,
  aus_colo TINYINT(1) NOT NULL DEFAULT 0,
  libfolcol VARCHAR(8),
  condicion VARCHAR(6),
  definitiva DECIMAL(5,2) NOT NULL DEFAULT 0,
  complement DECIMAL(5,2) NOT NULL DEFAULT 0,
  fechaexa DATE,
  l1_1 VARCHAR(2),
  l1_2 VARCHAR(2),
  l1_3 VARCHAR(2),
  l2_1 VARCHAR(2),
  l2_2 VARCHAR(2),
  l2_3 VARCHAR(2),
  l3_1 VARCHAR(2),
  l3_2 VARCHAR(2),
  l3_3 VARCHAR(2),
  pl_1 VARCHAR(2),
  pl_2 VARCHAR(2),
  pl_3 VARCHAR(2),
  pf VARCHAR(5),
  r1 VARCHAR(2),
  r2 VARCHAR(2),
  r3 VARCHAR(2),
  r4 VARCHAR(2),
  r5 VARCHAR(2),
  r6 VARCHAR(2),
  r7 VARCHAR(2),
  r8 VARCHAR(2),
  rasgos_1 TEXT,
  rasgos_2 TEXT,
  rasgos_3 TEXT,
  rasgos_4 TEXT,
  rasgos_5 TEXT,
  rasgos_1pe TEXT,
  rasgos_2pe TEXT,
  rasgos_3pe TEXT,
  rasgos_4pe TEXT,
  rasgos_5pe TEXT,
  sintesis TEXT,
  ppi_1 TINYINT(1) NOT NULL DEFAULT 0,
  ppi_2 TINYINT(1) NOT NULL DEFAULT 0,
  ppi_texto_1 TEXT,
  ppi_texto_2 TEXT,
  R343_1 VARCHAR(255),
  R343_2 VARCHAR(255),
  etapa_1 TINYINT(1) NOT NULL DEFAULT 0,
  etapa_2 TINYINT(1) NOT NULL DEFAULT 0,
  etapa_3 TINYINT(1) NOT NULL DEFAULT 0,
  proceso TINYINT(1) NOT NULL DEFAULT 0,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY medio_curso (colegio, curso, materia, c_lectivo),
  KEY medio_codigo (colegio, codigo, c_lectivo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Tertiary grades 0-10; 99, 98, 97 stand for A, P, N.
CREATE TABLE IF NOT EXISTS terciari (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  curso VARCHAR(18),
  materia VARCHAR(4),
  posicion INT NOT NULL DEFAULT 0,
  c_lectivo INT NOT NULL DEFAULT 0,
  p1 DECIMAL(5,2) NOT NULL DEFAULT 0,
  p2 DECIMAL(5,2) NOT NULL DEFAULT 0,
  p3 DECIMAL(5,2) NOT NULL DEFAULT 0,
  p4 DECIMAL(5,2) NOT NULL DEFAULT 0,
  p5 DECIMAL(5,2) NOT NULL DEFAULT 0,
  p6 DECIMAL(5,2) NOT NULL DEFAULT 0,
  p7 DECIMAL(5,2) NOT NULL DEFAULT 0,
  p8 DECIMAL(5,2) NOT NULL DEFAULT 0,
  recu_1 DECIMAL(5,2) NOT NULL DEFAULT 0,
  recu_2 DECIMAL(5,2) NOT NULL DEFAULT 0,
  asiste INT NOT NULL DEFAULT 0,
  ief DECIMAL(5,2) NOT NULL DEFAULT 0,
  definitiva DECIMAL(5,2) NOT NULL DEFAULT 0,
  complement DECIMAL(5,2) NOT NULL DEFAULT 0,
  fechaprob DATE,
  estado VARCHAR(1),
  regimen VARCHAR(4),
  etapa INT NOT NULL DEFAULT 0,
  libfolcol VARCHAR(8),
  condicion VARCHAR(6),
  fechaexa DATE,
  proceso TINYINT(1) NOT NULL DEFAULT 0,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY terciari_curso (colegio, curso, materia, c_lectivo),
  KEY terciari_codigo (colegio, codigo, c_lectivo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Period observations, notes, novelties, learning outcomes and report texts

CREATE TABLE IF NOT EXISTS inicobs (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  obs_1 TEXT,
  obs_2 TEXT,
  obs_3 TEXT,
  obs_1_j TEXT,
  obs_2_j TEXT,
  obs_3_j TEXT,
  PRIMARY KEY (sql_rowid),
  -- One row per student and school: two saves at once update one row.
  UNIQUE KEY inicobs_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS novealu (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  tipo VARCHAR(1),
  fecha DATE,
  libre TINYINT(1) NOT NULL DEFAULT 0,
  curso VARCHAR(12),
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY novealu_colegio (colegio, codigo, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS aprendizajes (
  id INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  c_lectivo INT NOT NULL DEFAULT 0,
  curso VARCHAR(15),
  materia VARCHAR(4),
  etapa INT NOT NULL DEFAULT 0,
  posicion INT NOT NULL DEFAULT 0,
  contenido TEXT,
  aprendizaje TEXT,
  PRIMARY KEY (id),
  KEY aprendizajes_plantilla (colegio, c_lectivo, curso, materia, etapa, posicion)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS aprendizajes_por_alumno (
  id INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  c_lectivo INT NOT NULL DEFAULT 0,
  curso VARCHAR(15),
  materia VARCHAR(4),
  etapa INT NOT NULL DEFAULT 0,
  posicion INT NOT NULL DEFAULT 0,
  codigo VARCHAR(8),
  id_contenido INT NOT NULL DEFAULT 0,
  calificacion INT NOT NULL DEFAULT 0,
  ppi TINYINT(1) NOT NULL DEFAULT 0,
  ppi_texto TEXT,
  PRIMARY KEY (id),
  KEY aprendizajes_por_alumno_alumno (colegio, c_lectivo, curso, materia, codigo, etapa),
  KEY aprendizajes_por_alumno_contenido (id_contenido)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Report texts: TEXT, so that a cleared text is written as NULL.
CREATE TABLE IF NOT EXISTS informe_pedagogico (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  c_lectivo INT NOT NULL DEFAULT 0,
  materia VARCHAR(4),
  posicion INT NOT NULL DEFAULT 0,
  t_1 TEXT,
  t_2 TEXT,
  t_3 TEXT,
  t_4 TEXT,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY informe_pedagogico_espacio (colegio, codigo, c_lectivo, materia),
  KEY informe_pedagogico_alumno (colegio, codigo, c_lectivo, posicion)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Attendance: absences, sanctions, behaviour records

CREATE TABLE IF NOT EXISTS ausentes (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  fecha DATE,
  tipofalta INT NOT NULL DEFAULT 0,
  codi_falta INT NOT NULL DEFAULT 0,
  cantidad DECIMAL(6,2) NOT NULL DEFAULT 0,
  justifica TINYINT(1) NOT NULL DEFAULT 0,
  motivo VARCHAR(40),
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY ausentes_colegio (colegio, codigo, fecha),
  KEY ausentes_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS sancion (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  fecha DATE,
  cantidad INT NOT NULL DEFAULT 0,
  motivo TEXT,
  observa TEXT,
  parte INT NOT NULL DEFAULT 0,
  firme TINYINT(1) NOT NULL DEFAULT 0,
  proceso TINYINT(1) NOT NULL DEFAULT 0,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY sancion_colegio (colegio, codigo, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS observaciones (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  fecha DATE,
  suceso TEXT,
  intervencion TEXT,
  registro TEXT,
  docente VARCHAR(50),
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY observaciones_colegio (colegio, codigo, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Member fees: mes 99 is the yearly fee; cuota 1 a charge, 0 a payment.
-- anulado: a charge the cancellation of an enrolment took while unpaid is
-- kept at importe 0 (it owes nothing, as the charges after a member's date
-- of leaving), with the amount it had here, so that enrolling the student
-- again in the same school year brings it back; NULL on every other row.
CREATE TABLE IF NOT EXISTS deu_soc (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  ano INT NOT NULL DEFAULT 0,
  mes INT NOT NULL DEFAULT 0,
  cuota TINYINT(1) NOT NULL DEFAULT 0,
  categoria VARCHAR(1),
  importe DECIMAL(12,2) NOT NULL DEFAULT 0,
  pago DECIMAL(12,2) NOT NULL DEFAULT 0,
  fecha DATE,
  usuario_q VARCHAR(8),
  anulado DECIMAL(12,2) DEFAULT NULL,
  PRIMARY KEY (sql_rowid),
  KEY deu_soc_colegio (colegio, codigo, ano, mes)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Exams: boards, periods, records and the students' exam rows

CREATE TABLE IF NOT EXISTS examenes (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  curso VARCHAR(18),
  materia VARCHAR(4),
  turnoex INT NOT NULL DEFAULT 0,
  nroacta INT NOT NULL DEFAULT 0,
  denacta INT NOT NULL DEFAULT 0,
  nropermiso INT NOT NULL DEFAULT 0,
  condicion VARCHAR(10),
  rindio TINYINT(1) NOT NULL DEFAULT 0,
  nota DECIMAL(5,2) NOT NULL DEFAULT 0,
  fecharindi DATE,
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY examenes_colegio (colegio, codigo),
  KEY examenes_acta (colegio, turnoex, nroacta),
  KEY examenes_mesa (colegio, turnoex, materia)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS horario_examen (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  c_lectivo INT NOT NULL DEFAULT 0,
  turnoex INT NOT NULL DEFAULT 0,
  curso VARCHAR(18),
  materia VARCHAR(4),
  condicion VARCHAR(10),
  fecha DATE,
  hora VARCHAR(5),
  doc_1 VARCHAR(8),
  doc_2 VARCHAR(8),
  doc_3 VARCHAR(8),
  suplente VARCHAR(8),
  informado TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY horario_examen_doc_1 (doc_1),
  KEY horario_examen_doc_2 (doc_2),
  KEY horario_examen_doc_3 (doc_3),
  KEY horario_examen_suplente (suplente),
  KEY horario_examen_colegio (colegio, c_lectivo, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- clectivo: the school year a period belongs to; c_lectivo: the year it is held.
CREATE TABLE IF NOT EXISTS turnexa (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  clectivo INT NOT NULL DEFAULT 0,
  c_lectivo INT NOT NULL DEFAULT 0,
  nivel VARCHAR(1),
  turno INT NOT NULL DEFAULT 0,
  nombre VARCHAR(40),
  orden INT NOT NULL DEFAULT 0,
  fecha_de DATE,
  fecha_ha DATE,
  PRIMARY KEY (sql_rowid),
  KEY turnexa_colegio (colegio, nivel, clectivo, orden)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS actas (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  c_lectivo INT NOT NULL DEFAULT 0,
  turnoexa INT NOT NULL DEFAULT 0,
  curso VARCHAR(18),
  materia VARCHAR(4),
  nroacta INT NOT NULL DEFAULT 0,
  libro VARCHAR(5),
  folio VARCHAR(3),
  registro TINYINT(1) NOT NULL DEFAULT 0,
  condicion VARCHAR(10),
  fecreg DATE,
  imprimio TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY actas_colegio (colegio, c_lectivo, nroacta)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Transcripts: header per certificate, one row per plan, one row per subject

CREATE TABLE IF NOT EXISTS anali_ca (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  t_certi VARCHAR(10),
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY anali_ca_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS anali_cu (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  t_certi VARCHAR(10),
  curso VARCHAR(18),
  condicion TINYINT(1) NOT NULL DEFAULT 0,
  numeros VARCHAR(10),
  usuario_q VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY anali_cu_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- condicion, fecha (dd-mm-yy) and numeros (two blanks, the grade, three
-- blanks) are fixed-width texts; an open row holds underscores.
CREATE TABLE IF NOT EXISTS anali_no (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  t_certi VARCHAR(10),
  curso VARCHAR(18),
  materia VARCHAR(4),
  posicion INT NOT NULL DEFAULT 0,
  condicion VARCHAR(6),
  fecha VARCHAR(8),
  numeros VARCHAR(10),
  establecim INT NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY anali_no_colegio (colegio, codigo, curso, materia)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Enrolment history and the other school services that follow a student's
-- document number

CREATE TABLE IF NOT EXISTS hmatricu (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  clave VARCHAR(12),
  num_mat VARCHAR(10),
  PRIMARY KEY (sql_rowid),
  KEY hmatricu_codigo (codigo, clave),
  KEY hmatricu_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS h_alumnos (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  clectivo INT NOT NULL DEFAULT 0,
  cursado VARCHAR(3),
  borra INT NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY h_alumnos_colegio (colegio, codigo, clectivo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS recibido (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY recibido_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS prestamo (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  usuario VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY prestamo_colegio (colegio, usuario)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS ivaco (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  PRIMARY KEY (sql_rowid),
  KEY ivaco_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Notifications to families; read by software outside this system.
CREATE TABLE IF NOT EXISTS notificaciones (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  usuario VARCHAR(8),
  nombre_usuario VARCHAR(50),
  escrito_por VARCHAR(20),
  fecha_hora VARCHAR(21),
  para_quien INT NOT NULL DEFAULT 0,
  texto_quien TEXT,
  nivel_clave INT NOT NULL DEFAULT 0,
  titulo VARCHAR(50),
  texto TEXT,
  adjunto LONGBLOB,
  n_adjunto VARCHAR(255),
  PRIMARY KEY (sql_rowid),
  KEY notificaciones_usuario (usuario),
  KEY notificaciones_colegio (colegio)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Pay slips: header, lines, pay items, employment conditions

CREATE TABLE IF NOT EXISTS e_sueldo (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(8),
  ano INT NOT NULL DEFAULT 0,
  mes INT NOT NULL DEFAULT 0,
  numero INT NOT NULL DEFAULT 0,
  clave VARCHAR(19),
  denoca VARCHAR(60),
  fec_liq DATE,
  fechaalta DATE,
  horas DECIMAL(6,2) NOT NULL DEFAULT 0,
  neto DECIMAL(14,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY e_sueldo_codigo (codigo, colegio, numero),
  KEY e_sueldo_colegio (colegio, numero)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS c_sueldo (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  numero INT NOT NULL DEFAULT 0,
  codsuel VARCHAR(10),
  imp1 DECIMAL(14,2) NOT NULL DEFAULT 0,
  imp2 DECIMAL(14,2) NOT NULL DEFAULT 0,
  imp3 DECIMAL(14,2) NOT NULL DEFAULT 0,
  posicion INT NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  KEY c_sueldo_colegio (colegio, numero)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS codsuel (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(10),
  nombre VARCHAR(60),
  tipo VARCHAR(5),
  remune VARCHAR(5),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY codsuel_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS condicio (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(1),
  nombre VARCHAR(40),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY condicio_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Catalogues

CREATE TABLE IF NOT EXISTS locali (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(5),
  ciudad VARCHAR(50),
  departa VARCHAR(50),
  provincia VARCHAR(50),
  pais VARCHAR(50),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY locali_codigo (codigo),
  KEY locali_ciudad (ciudad)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS tipodocu (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(3),
  nombre VARCHAR(40),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY tipodocu_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS ocupa (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(3),
  descri VARCHAR(50),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY ocupa_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS sangre (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(1),
  descri VARCHAR(30),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY sangre_codigo (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Fee categories; anual: the category pays one yearly fee (mes 99).
CREATE TABLE IF NOT EXISTS catego (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo VARCHAR(1),
  descri VARCHAR(40),
  importe DECIMAL(12,2) NOT NULL DEFAULT 0,
  anual TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY catego_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS cobrador (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo INT NOT NULL DEFAULT 0,
  nombre VARCHAR(50),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY cobrador_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

CREATE TABLE IF NOT EXISTS vacuna (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  identi VARCHAR(10),
  descri VARCHAR(60),
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY vacuna_identi (identi)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;

-- Absence types of a school. cantidad: the value of one absence (99
-- abandonment, 98 typed for each absence, 0 an accumulating type).
CREATE TABLE IF NOT EXISTS t_faltas (
  sql_rowid INT NOT NULL AUTO_INCREMENT,
  colegio VARCHAR(4),
  codigo INT NOT NULL DEFAULT 0,
  nombre VARCHAR(50),
  tipofalta INT NOT NULL DEFAULT 0,
  cantidad DECIMAL(6,2) NOT NULL DEFAULT 0,
  acumula TINYINT(1) NOT NULL DEFAULT 0,
  hastacu INT NOT NULL DEFAULT 0,
  incide TINYINT(1) NOT NULL DEFAULT 0,
  tardjusti TINYINT(1) NOT NULL DEFAULT 0,
  tardacumu DECIMAL(6,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (sql_rowid),
  UNIQUE KEY t_faltas_colegio (colegio, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_spanish_ci;
