-- KORVA_PCP: production planning and control: production lines, quarters
-- and the entry lots through which quarters enter and leave stock.
--
-- Tables that reports read by their key alone are kept in key order
-- (WITHOUT ROWID): one search of one b-tree finds a row.

-- A production line of a company. TIPO_PROCESSO 'M' is slaughter
-- ("matança"), 'D' deboning.
CREATE TABLE LINHA_PRODUCAO (
    ID_LINHA_PRODUCAO   NUMBER(8,0)    NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA      NUMBER(8,0)    NOT NULL,
    DESCRICAO           VARCHAR2(60)   NOT NULL,
    ATIVA               NUMBER(1,0)    DEFAULT 1 NOT NULL,
    TIPO_PROCESSO       VARCHAR2(1)    NOT NULL,
    SIF                 VARCHAR2(20),
    LOCAL_PRODUCAO      VARCHAR2(60)
);

-- Stock unit of one quarter: its label (NUMERO_CAIXA), quantity, pH
-- measured at entry, destination assigned to it (PROCEDENCIA, a
-- KORVA_PEC.DESTINO_ABATE id), and when it entered and left the chamber.
-- DATA_MOVIMENTACAO_SAIDA is null while the quarter is in stock.
CREATE TABLE LOTE_ENTRADA (
    ID_LOTE_ENTRADA            NUMBER(10,0)   NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA             NUMBER(8,0)    NOT NULL,
    NUMERO_CAIXA               VARCHAR2(30),
    QUANTIDADE                 NUMBER(12,3)   NOT NULL,
    PESO                       NUMBER(12,3),
    PH                         NUMBER(4,2),
    PROCEDENCIA                NUMBER(8,0),
    ID_ENDERECO_ALMOXARIFADO   NUMBER(8,0),
    DATA_MOVIMENTACAO_ENTRADA  DATE           NOT NULL,
    DATA_MOVIMENTACAO_SAIDA    DATE
) WITHOUT ROWID;

-- One piece of a carcass. TIPO_PECA 1 hindquarter, 2 "ponta de agulha",
-- 3 forequarter; BANDA 1 side A, 2 side B, null when not recorded. A
-- reversed registration keeps its row with DATA_ESTORNO set.
CREATE TABLE QUARTEIO (
    ID_QUARTEIO         NUMBER(10,0)   NOT NULL PRIMARY KEY,
    ID_REGISTRO_ABATE   NUMBER(10,0)   NOT NULL,
    TIPO_PECA           NUMBER(1,0)    NOT NULL,
    BANDA               NUMBER(1,0),
    ID_LOTE_ENTRADA     NUMBER(10,0),
    PESO                NUMBER(12,3),
    DATA_CADASTRO       DATE           NOT NULL,
    DATA_ESTORNO        DATE
);

-- Anomaly found on a quarter (its entry lot); ID_ANOMALIA refers to
-- KORVA_PEC.ANOMALIA.
CREATE TABLE HISTORICO_ANOMALIA_QUARTOS (
    ID_HISTORICO_ANOMALIA_QUARTOS  NUMBER(10,0)   NOT NULL PRIMARY KEY,
    ID_LOTE_ENTRADA                NUMBER(10,0)   NOT NULL,
    ID_ANOMALIA                    NUMBER(8,0)    NOT NULL,
    DATA_REGISTRO                  DATE           NOT NULL,
    OBSERVACAO                     VARCHAR2(200)
);

-- @indexes
CREATE INDEX LINHA_PRODUCAO_EMPRESA ON LINHA_PRODUCAO (CODIGO_EMPRESA);
-- A carcass's quarters, with what the reports test of each (reversal,
-- side, piece, entry lot): the index alone answers them.
CREATE INDEX QUARTEIO_REGISTRO_ABATE
    ON QUARTEIO (ID_REGISTRO_ABATE, DATA_ESTORNO, BANDA, TIPO_PECA, ID_LOTE_ENTRADA);
CREATE INDEX QUARTEIO_LOTE_ENTRADA ON QUARTEIO (ID_LOTE_ENTRADA);
CREATE INDEX LOTE_ENTRADA_ENDERECO ON LOTE_ENTRADA (ID_ENDERECO_ALMOXARIFADO);
CREATE INDEX HIST_ANOMALIA_QUARTOS_LOTE ON HISTORICO_ANOMALIA_QUARTOS (ID_LOTE_ENTRADA);
