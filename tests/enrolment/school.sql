-- A small school (0042) for the enrolment tests, school year 2026, fees
-- from March (3) to December (12): a primary and a secondary level, two
-- secondary modalities, and one student for each path of the save. A
-- second school (0043) holds rows of the same student numbers that no
-- write of 0042 may touch. Codes are stored as the program stores them.
INSERT INTO niveles (colegio, codigo, nombre, nomabrevia, orden, inicio, final, legajo, c_mat_repi) VALUES
  ('0042', 'M', 'NIVEL MEDIO', 'MEDIO', 'A', '2026-03-02', '2026-12-11', 3000, 1),
  ('0042', 'P', 'NIVEL PRIMARIO', 'PRIMARIO', 'A', '2026-03-02', '2026-12-18', 2000, 0);

INSERT INTO modali (colegio, codigo, nombre, comienzo, duracion) VALUES
  ('0042', '0001', 'EDUCACIÓN PRIMARIA', 1, 7),
  ('0042', '0003', 'BACHILLER', 1, 5),
  ('0042', '0006', 'TÉCNICO', 1, 6);

INSERT INTO c_plan (colegio, codigo, plan, actual) VALUES
  ('0042', '0042070001P0000', 'SÉPTIMO GRADO', 1),
  ('0042', '0042010003M0000', 'PRIMER AÑO - BACHILLER', 1),
  ('0042', '0042020003M0000', 'SEGUNDO AÑO - BACHILLER', 1),
  ('0042', '0042010006M0000', 'PRIMER AÑO - TÉCNICO', 1);

INSERT INTO cursos (colegio, codigo, plan, actual) VALUES
  ('0042', '0701M0001P00', '0042070001P0000', 1),
  ('0042', '0101M0003M00', '0042010003M0000', 1),
  ('0042', '0102T0003M00', '0042010003M0000', 1),
  ('0042', '0201M0003M00', '0042020003M0000', 1),
  ('0042', '0101M0006M00', '0042010006M0000', 1);

INSERT INTO materias (colegio, decual, codigo, nombre, digito, adicional) VALUES
  ('0042', 'L', '101', 'MATEMÁTICA', '1', NULL),
  ('0042', 'L', '102', 'LENGUA', '2', NULL),
  ('0042', 'L', '103', 'INGLÉS', '3', NULL),
  ('0042', 'L', '104', 'CONTABILIDAD', '4', NULL),
  ('0042', 'L', '105', 'TALLER', '5', NULL);

INSERT INTO m_plan (colegio, codigo, materia, posicion, numolet, promexa, areacon) VALUES
  ('0042', '0042070001P0000', '101', 1, 'N', 'P', NULL),
  ('0042', '0042070001P0000', '102', 2, 'N', 'P', NULL),
  ('0042', '0042010003M0000', '101', 1, 'N', 'P', NULL),
  ('0042', '0042010003M0000', '102', 2, 'N', 'P', NULL),
  ('0042', '0042010003M0000', '103', 3, 'L', 'P', NULL),
  ('0042', '0042020003M0000', '101', 1, 'N', 'P', NULL),
  ('0042', '0042020003M0000', '102', 2, 'N', 'P', NULL),
  ('0042', '0042020003M0000', '104', 3, 'N', 'P', NULL),
  ('0042', '0042010006M0000', '101', 1, 'N', 'P', NULL),
  ('0042', '0042010006M0000', '105', 2, 'N', 'P', NULL);

INSERT INTO catego (colegio, codigo, descri, importe, anual) VALUES
  ('0042', 'A', 'ACTIVO', 1200.00, 0),
  ('0042', 'B', 'ANUAL', 9000.00, 1);
INSERT INTO cobrador (colegio, codigo, nombre) VALUES
  ('0042', 1, 'SECRETARÍA');

-- Students (cursado: enrolled this year, last year's outcome, situation):
--   50000001 finished 1º last year, not enrolled this year
--   50000002 repeats 2º (not enrolled, last year's 2º rows of 2025)
--   50000003 in 2º of the bachiller, changes to 1º of the técnico
--   50000004 attending 1º 01 with this year's rows, one of them graded
--   50000005 attending 7º of the primary level with this year's rows
--   50000006 pre-enrolled in 1º 01, no course yet
INSERT INTO alumnos (colegio, codigo, tido, sexo, nombre, fechanaci, clave, cursado, preinscri, preinscur, num_mat, fecing, borra, asociado, categoria, cobrador) VALUES
  ('0042', '50000001', 'DNI', 'F', 'ALVAREZ, ANA', '2012-04-01', '0101M0003M00', '10 ', 0, NULL, 'M-101', '2025-03-03', 1, 0, NULL, 0),
  ('0042', '50000002', 'DNI', 'M', 'BRITOS, BRUNO', '2011-05-02', '0201M0003M00', '11 ', 0, NULL, 'M-102', '2025-03-03', 1, 0, NULL, 0),
  ('0042', '50000003', 'DNI', 'F', 'CORIA, CELESTE', '2011-06-03', '0201M0003M00', '10 ', 0, NULL, 'M-103', '2025-03-03', 1, 0, NULL, 0),
  ('0042', '50000004', 'DNI', 'M', 'DOMÍNGUEZ, DIEGO', '2013-07-04', '0101M0003M00', '00 ', 0, NULL, 'M-104', '2026-03-02', 0, 1, 'A', 1),
  ('0042', '50000005', 'DNI', 'F', 'ESCOBAR, ELENA', '2013-08-05', '0701M0001P00', '00 ', 0, NULL, 'P-105', '2026-03-02', 0, 0, NULL, 0),
  ('0042', '50000006', 'DNI', 'M', 'FUNES, FACUNDO', '2013-09-06', NULL, '2  ', 1, '0101M0003M00', NULL, NULL, 0, 0, NULL, 0),
  ('0043', '50000001', 'DNI', 'F', 'ALVAREZ, ANA', '2012-04-01', '0101M0003M00', '00 ', 0, NULL, 'X-1', '2026-03-02', 0, 0, NULL, 0);

INSERT INTO medio (colegio, codigo, curso, materia, posicion, c_lectivo, numolet, areaomodu, pl_1, usuario_q) VALUES
  ('0042', '50000002', '0042020003M000001M', 'L101', 1, 2025, 'N', NULL, '4', '20111222'),
  ('0042', '50000002', '0042020003M000001M', 'L102', 2, 2025, 'N', NULL, '3', '20111222'),
  ('0042', '50000002', '0042010003M000001M', 'L101', 1, 2024, 'N', NULL, '8', '20111222'),
  ('0042', '50000003', '0042010003M000001M', 'L101', 1, 2024, 'N', NULL, '7', '20111222'),
  ('0042', '50000003', '0042020003M000001M', 'L101', 1, 2025, 'N', NULL, '8', '20111222'),
  ('0042', '50000004', '0042010003M000001M', 'L101', 1, 2026, 'N', NULL, '9', '20111222'),
  ('0042', '50000004', '0042010003M000001M', 'L102', 2, 2026, 'N', NULL, NULL, NULL),
  ('0042', '50000004', '0042010003M000001M', 'L103', 3, 2026, 'L', NULL, NULL, NULL),
  ('0043', '50000001', '0043010003M000001M', 'L101', 1, 2026, 'N', NULL, NULL, NULL);

INSERT INTO primario (colegio, codigo, curso, materia, posicion, c_lectivo) VALUES
  ('0042', '50000005', '0042070001P000001M', 'L101', 1, 2026),
  ('0042', '50000005', '0042070001P000001M', 'L102', 2, 2026);

INSERT INTO novealu (colegio, codigo, tipo, fecha, libre, curso, usuario_q) VALUES
  ('0042', '50000004', 'I', '2024-03-04', 0, NULL, '20111222'),
  ('0042', '50000004', 'R', '2026-03-02', 0, NULL, '20111222'),
  ('0043', '50000004', 'I', '2026-03-02', 0, NULL, '20111222');

INSERT INTO inicobs (colegio, codigo, obs_1) VALUES
  ('0042', '50000004', 'Observación inicial');

-- 50000004 has paid March; April is charged and unpaid.
INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, usuario_q) VALUES
  ('0042', '50000004', 2026, 3, 1, 'A', 1200.00, 1200.00, NULL, '20111222'),
  ('0042', '50000004', 2026, 3, 0, NULL, 1200.00, 0.00, '2026-03-10', '20111222'),
  ('0042', '50000004', 2026, 4, 1, 'A', 1200.00, 0.00, NULL, '20111222'),
  ('0042', '50000004', 2025, 4, 1, 'A', 1000.00, 0.00, NULL, '20111222'),
  ('0043', '50000004', 2026, 4, 1, 'A', 1200.00, 0.00, NULL, '20111222');

-- The preceptor of every course of 0042.
INSERT INTO prece (colegio, codigo, nombre) VALUES
  ('0042', '20111222', 'GÓMEZ, MARÍA LAURA');
INSERT INTO c_prece (colegio, codigo, curso) VALUES
  ('0042', '20111222', '0701M0001P00'),
  ('0042', '20111222', '0101M0003M00'),
  ('0042', '20111222', '0102T0003M00'),
  ('0042', '20111222', '0201M0003M00'),
  ('0042', '20111222', '0101M0006M00');
